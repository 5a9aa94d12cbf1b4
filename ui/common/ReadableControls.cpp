#include "ui/common/ReadableControls.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace ui::common {
namespace {

bool IsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

// Halfway between the window and its text: at least 3 : 1 against the window in any dark scheme
// whose text is readable, without outshining the text itself.
QColor FrameColour(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    return QColor((window.red() + 2 * text.red()) / 3, (window.green() + 2 * text.green()) / 3,
                  (window.blue() + 2 * text.blue()) / 3);
}

class VisibleIndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool indicator =
            element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
        if (!indicator || !IsDark(option->palette)) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
        painter->setPen(QPen(FrameColour(option->palette), 1.0));
        painter->setBrush(Qt::NoBrush);
        const QRectF frame = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton) {
            painter->drawEllipse(frame);
        } else {
            painter->drawRect(frame);
        }
        painter->restore();
    }
};

} // namespace

void KeepIndicatorsVisible(QApplication& app) {
    if (dynamic_cast<VisibleIndicatorStyle*>(app.style()) != nullptr) {
        return;
    }
    // The application's style is owned by the application, so it is wrapped by a fresh copy of
    // itself that the new style owns.
    app.setStyle(new VisibleIndicatorStyle(app.style()->name()));
}

} // namespace ui::common
