#include "ui/live/OkamDOUT.h"

#include "link/ModuleTransaction.h"
#include "ui_OkamDOUT.h"

TForm9::TForm9(QWidget* parent) : TLiveForm(parent), ui(std::make_unique<Ui::TForm9>()) {
    ui->setupUi(this);
    FinishForm(ui->StatusBar1, ui->CheckBox1);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm9::Button2Click);
    FormCreate();
}

TForm9::~TForm9() = default;

void TForm9::FormCreate() {
    SetModuleAddress(0);
}

void TForm9::FormShow() {
    TakeModuleAddress();
}

void TForm9::Button2Click() {
    close();
}

uint8_t TForm9::OutputByte() const {
    const QCheckBox* boxes[] = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4,
                                ui->CheckBox5, ui->CheckBox6, ui->CheckBox7, ui->CheckBox8};
    uint8_t outputs = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (boxes[bit]->isChecked()) {
            outputs |= static_cast<uint8_t>(1u << bit);
        }
    }
    return outputs;
}

void TForm9::Button1Click() {
    if (!PassesConnectionTest()) {
        return;
    }
    TDataBytes d{0, OutputByte(), 0, 0, 0};
    const TOutcome outcome = Transact(kCmdWriteLive, kLiveDigitalIo, d);
    ShowStatus(outcome.result == 0 ? QString::fromUtf8(" Data zapsána") : outcome.message);
}
