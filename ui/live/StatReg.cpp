#include "ui/live/StatReg.h"

#include "config/ops/RecordedWrites.h"

#include "data/LiveCaptions.h"
#include "links/ModuleTransaction.h"
#include "ui_StatReg.h"

#include <QLabel>
#include <QTimer>

namespace ui::live {

namespace {

constexpr int kPollMs = 500;
constexpr int kFirstValueLabel = 33;

} // namespace

TForm15::TForm15(QWidget* parent) : TLiveForm(parent), ui_(std::make_unique<Ui::TForm15>()) {
    ui_->setupUi(this);
    // The bits' captions come from the table rt417ctl prints too.
    const std::vector<QLabel*> captions = NumberedLabels(1, 32);
    for (std::size_t bit = 0; bit < captions.size(); ++bit) {
        captions[bit]->setText(QString::fromUtf8(data::kStatusBitCaptions[bit]));
    }
    FinishForm(ui_->StatusBar1, ui_->Button1);
    for (int column = 0; column < 4; ++column) {
        columns_[column] = NumberedLabels(kFirstValueLabel + 8 * column, 8);
    }

    Timer1 = CreateTimer1(kPollMs, &TForm15::Timer1Timer);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm15::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm15::Button2Click);
    FormCreate();
    // Runs until the window is destroyed; every tick is a fresh attempt.
    Timer1->start();
}

TForm15::~TForm15() = default;

void TForm15::Button1Click() {
    close();
}

void TForm15::Timer1Timer() {
    Poll(protocol::kCmdReadStatus, 0, [this](const TDataBytes& d) {
        for (int column = 0; column < 4; ++column) {
            ShowBits(columns_[column], d[1 + column]);
        }
    });
}

void TForm15::Button2Click() {
    if (!PassesConnectionTest()) {
        return;
    }
    // A clear changes what the module holds, so it is on record like every other write.
    journal::Write write =
        config::ops::ToolWrite(*Record(), ModuleAddress(), journal::kOperationStatusClear);
    WindowWrites module(*this);
    const config::ops::OneWrite written = config::ops::ClearStatusOnRecord(
        module, &write, [&](uint32_t) { return module.Message().mid(1).toStdString(); });
    // A good clear shows nothing: the next poll shows the register as the module reports it.
    if (written.journal.begun && written.code != 0) {
        ShowStatus(module.Message());
    }
    const config::ops::Recorded& recorded = written.journal;
    ShowJournalTrouble(recorded);
}

} // namespace ui::live
