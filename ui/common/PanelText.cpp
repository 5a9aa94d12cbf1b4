/*
 * Fits reported text into a one-line label. ShowPanelText passes it through VisibleText, then
 * chooses the alignment by comparing the text's width with the room in the panel. The designed
 * alignment is kept as a property on the label itself, so a short text after a long one gets it
 * back.
 */
#include "ui/common/PanelText.h"

#include <QLabel>
#include <QVariant>

namespace ui::common {

namespace {

// The alignment the form gave the panel, kept while a long text overrides it.
const char* const kDesignedAlignment = "rt417DesignedAlignment";

constexpr char16_t kControlPictures = 0x2400; // U+2400-U+241F picture the C0 controls
constexpr char16_t kDeletePicture = 0x2421;

} // namespace

QString VisibleText(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        const char16_t code = c.unicode();
        if (code < 0x20) {
            // The offset picks the matching picture: a line feed, 0x0A, becomes U+240A.
            c = QChar(static_cast<char16_t>(kControlPictures + code));
        } else if (code == 0x7F) {
            c = QChar(kDeletePicture);
        } else if (code >= 0x80 && code < 0xA0) {
            // The C1 controls have no pictures of their own, so they share one character.
            c = QChar::ReplacementCharacter;
        }
    }
    return shown;
}

void ShowPanelText(QLabel* panel, const QString& text) {
    QVariant designed = panel->property(kDesignedAlignment);
    // Read on the first call only; later the label may already carry the forced left alignment.
    if (!designed.isValid()) {
        designed = static_cast<int>(panel->alignment());
        panel->setProperty(kDesignedAlignment, designed);
    }
    const QString shown = VisibleText(text);
    panel->setText(shown);
    panel->setToolTip(shown);
    Qt::Alignment alignment(designed.toInt());
    const int room = panel->contentsRect().width() - 2 * panel->margin();
    if (panel->fontMetrics().horizontalAdvance(shown) > room) {
        // Only the horizontal part is replaced, so the vertical alignment stays as designed.
        alignment = (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    }
    panel->setAlignment(alignment);
}

void UseValuePanelColours(QWidget* panel) {
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setForegroundRole(QPalette::Text);
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        label->setForegroundRole(QPalette::Text);
    }
}

} // namespace ui::common
