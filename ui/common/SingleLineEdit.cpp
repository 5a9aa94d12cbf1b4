#include "ui/common/SingleLineEdit.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace ui::common {

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A validator may rewrite what it checks: it cuts the insertion that ends at the cursor.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        const auto breakAt = std::find_if(input.cbegin(), input.cend(), IsLineBreak);
        if (breakAt == input.cend()) {
            return Acceptable;
        }
        const int from = static_cast<int>(breakAt - input.cbegin());
        // The box held no line break before, so this one came with the text just inserted,
        // which ends at the cursor; without a cursor after it, everything after it goes.
        const int to = pos > from ? pos : static_cast<int>(input.size());
        input.remove(from, to - from);
        pos = from;
        return validate(input, pos); // a second break before the cursor
    }
};

} // namespace

void KeepSingleLine(QLineEdit* edit) {
    edit->setValidator(new SingleLineValidator(edit));
}

} // namespace ui::common
