/*
 * Packs eight check boxes into one byte and writes it to the module's outputs as a journalled
 * operation. The write goes through a WindowWrites, whose kept message serves both the text
 * callback and the status panel.
 */
#include "ui/live/OkamDOUT.h"

#include "config/ops/RecordedWrites.h"
#include "links/ModuleTransaction.h"
#include "ui_OkamDOUT.h"

#include <string>
#include <vector>

namespace ui::live {

TForm9::TForm9(QWidget* parent) : TLiveForm(parent), ui_(std::make_unique<Ui::TForm9>()) {
    ui_->setupUi(this);
    FinishForm(ui_->StatusBar1, ui_->CheckBox1);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TForm9::Button2Click);
    FormCreate();
}

TForm9::~TForm9() = default;

void TForm9::Button2Click() {
    close();
}

uint8_t TForm9::OutputByte() const {
    const QCheckBox* boxes[] = {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4,
                                ui_->CheckBox5, ui_->CheckBox6, ui_->CheckBox7, ui_->CheckBox8};
    uint8_t outputs = 0;
    // The array order fixes the bits: CheckBox1 is bit 0, CheckBox8 bit 7. With only CheckBox1 and
    // CheckBox3 ticked the byte is 1 + 4 = 5.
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
    const uint8_t outputs = OutputByte();
    // The outputs are not read first: the journal has the byte written, not the one it replaced.
    journal::Write write =
        config::ops::ToolWrite(*Record(), ModuleAddress(), journal::kOperationOutputs);
    WindowWrites module(*this);
    const config::ops::OneWrite written =
        config::ops::WriteOutputsOnRecord(module, &write, std::nullopt, outputs, [&](uint32_t) {
            // The message begins with a blank for the status panel; mid(1) drops it here.
            return module.Message().mid(1).toStdString();
        });
    // The write's outcome is shown only if its journal entry was begun, whereas ShowJournalTrouble
    // gets the journal's result in either case.
    if (written.journal.begun) {
        ShowStatus(written.code == 0 ? QString::fromUtf8(" Data zapsána") : module.Message());
    }
    const config::ops::Recorded& recorded = written.journal;
    ShowJournalTrouble(recorded);
}

} // namespace ui::live
