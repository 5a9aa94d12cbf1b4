#include "ui/common/ReadableControls.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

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

// A check box's or radio button's indicator as tall as this share of its text's line at least:
// styles size indicators in pixels, for the usual font, which leaves them small beside a large
// one.
constexpr double kIndicatorPerLine = 0.75;

class VisibleIndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        const bool indicator = metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
                               metric == PM_ExclusiveIndicatorWidth ||
                               metric == PM_ExclusiveIndicatorHeight;
        if (!indicator || widget == nullptr) {
            return size;
        }
        const int line = widget->fontMetrics().height();
        return std::max(size, static_cast<int>(std::lround(kIndicatorPerLine * line)));
    }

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
