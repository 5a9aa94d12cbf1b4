#include "ui/live/OkamFrek.h"

#include "config/ops/LiveValues.h"
#include "data/LiveCaptions.h"
#include "data/ModuleDecimal.h"
#include "ui/common/PanelText.h"
#include "ui_OkamFrek.h"

#include <QLocale>
#include <QTimer>

namespace ui::live {

namespace {

constexpr int kPollMs = 500;

} // namespace

TForm3::TForm3(QWidget* parent) : TLiveForm(parent), ui_(std::make_unique<Ui::TForm3>()) {
    ui_->setupUi(this);
    // The captions come from the table rt417ctl prints too.
    ui_->Label1->setText(QString::fromUtf8(data::kFrequencyCaption));
    ui_->Label2->setText(QString::fromUtf8(data::kPeriodCaption));
    ui_->Label3->setText(QString::fromUtf8(data::kConvertedCaption));
    FinishForm(ui_->StatusBar1, ui_->Button2);

    Timer1 = CreateTimer1(kPollMs, &TForm3::Timer1Timer);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

TForm3::~TForm3() = default;

void TForm3::FormShow() {
    SetModuleAddress(0);
    TakeModuleAddress();
    for (QLabel* panel : {ui_->Panel1, ui_->Panel2, ui_->Panel3}) {
        ui::common::ShowPanelText(panel, QStringLiteral("0"));
    }
    Timer1->start();
}

void TForm3::Button2Click() {
    Timer1->stop();
    close();
}

void TForm3::done(int result) {
    Timer1->stop();
    TLiveForm::done(result);
}

void TForm3::Timer1Timer() {
    if (!PassesConnectionTest()) {
        return;
    }
    // Stopped for the length of the poll, so the interval counts from its end.
    Timer1->stop();
    const std::string separator = QLocale::system().decimalPoint().toStdString();
    QLabel* const panels[] = {ui_->Panel1, ui_->Panel2, ui_->Panel3};
    TOutcome outcome;
    // Frequency, period, converted value; each read's message text is fetched right after it.
    // A failed read ends the poll: the values after it keep what the previous poll showed.
    config::ops::ReadFrequencyInput(
        WindowTarget(), 0,
        [&](std::size_t value, uint32_t code, const config::ops::DecimalBytes& bytes) {
            outcome = OutcomeOf(code);
            if (code == 0) {
                ui::common::ShowPanelText(panels[value],
                                          QString::fromStdString(data::ModuleDecimalText(
                                              bytes[0], bytes[1], bytes[2], bytes[3], separator)));
            }
        });
    ShowStatus(outcome.message);
    Timer1->start();
}

} // namespace ui::live
