/*
 * Polls the module's digital inputs on a timer and spreads one byte of the answer over eight
 * labels as 0 or 1. A failed transaction leaves the labels at the last good reading.
 */
#include "ui/live/OkamDIN.h"

#include "links/ModuleTransaction.h"
#include "ui_OkamDIN.h"

#include <QTimer>

namespace ui::live {

namespace {

constexpr int kPollMs = 100;
constexpr int kFirstValueLabel = 33;

} // namespace

TForm11::TForm11(QWidget* parent) : TLiveForm(parent), ui_(std::make_unique<Ui::TForm11>()) {
    ui_->setupUi(this);
    FinishForm(ui_->StatusBar1, ui_->Button1);
    // Must follow setupUi, which creates the labels; Label33 takes bit 0, Label40 bit 7.
    inputLabels_ = NumberedLabels(kFirstValueLabel, 8);

    Timer1 = CreateTimer1(kPollMs, &TForm11::Timer1Timer);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
    FormCreate();
    // Runs until the window is destroyed; every tick is a fresh attempt.
    Timer1->start();
}

TForm11::~TForm11() = default;

void TForm11::Button1Click() {
    close();
}

void TForm11::Timer1Timer() {
    Poll(protocol::kCmdReadLive, protocol::kLiveDigitalIo,
         [this](const TDataBytes& d) { ShowBits(inputLabels_, d[1]); });
}

} // namespace ui::live
