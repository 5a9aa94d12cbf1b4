#include "ui/live/OkamDIN.h"

#include "link/ModuleTransaction.h"
#include "ui_OkamDIN.h"

#include <QTimer>

namespace {

constexpr int kPollMs = 100;
constexpr int kFirstValueLabel = 33;

} // namespace

TForm11::TForm11(QWidget* parent) : TLiveForm(parent), ui(std::make_unique<Ui::TForm11>()) {
    ui->setupUi(this);
    FinishForm(ui->StatusBar1, ui->Button1);
    inputLabels = NumberedLabels(kFirstValueLabel, 8);

    Timer1 = CreateTimer1(kPollMs);
    connect(Timer1, &QTimer::timeout, this, &TForm11::Timer1Timer);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm11::Button1Click);
    FormCreate();
    // Runs until the window is destroyed; every tick is a fresh attempt.
    Timer1->start();
}

TForm11::~TForm11() = default;

void TForm11::FormCreate() {
    SetModuleAddress(0);
}

void TForm11::FormShow() {
    TakeModuleAddress();
}

void TForm11::Button1Click() {
    close();
}

void TForm11::Timer1Timer() {
    if (!PassesConnectionTest()) {
        return;
    }
    TDataBytes d{};
    const TOutcome outcome = Transact(kCmdReadLive, kLiveDigitalIo, d);
    if (outcome.result == 0) {
        ShowBits(inputLabels, d[1]);
    }
    ShowStatus(outcome.message);
}
