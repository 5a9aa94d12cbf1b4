/*
 * Shows three masks of a configuration image as groups of eight check boxes and packs them back.
 * Both directions walk the same table of mask and boxes, so a box stands for the same bit either
 * way.
 */
#include "ui/settings/NastavDIO.h"

#include "ui_NastavDIO.h"

#include <QCheckBox>

namespace ui::settings {

TForm14::TForm14(QWidget* parent) : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm14>()) {
    ui_->setupUi(this);
    SetUpPattern(50, ui_->CheckBox1, config::model::DigitalIoPlan(), "settings digital io");
    // Built after setupUi because BoxesFrom finds the boxes by name; the groups are CheckBox1-8,
    // 33-40 and 65-72.
    maskBoxes_ = {{
        {&data::ConfigImage::DinNegation, BoxesFrom(1)},
        {&data::ConfigImage::DoutNegation, BoxesFrom(33)},
        {&data::ConfigImage::DoutInitial, BoxesFrom(65)},
    }};
}

TForm14::~TForm14() = default;

TForm14::TChannelBoxes TForm14::BoxesFrom(int firstNumber) const {
    TChannelBoxes boxes{};
    for (int channel = 0; channel < 8; ++channel) {
        boxes[channel] =
            findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(firstNumber + channel));
    }
    return boxes;
}

// Nothing here can fail; bits 8-31, which no box shows, are cleared.
void TForm14::PrectiOkno(data::ConfigImage& image) {
    for (const TMaskBoxes& group : maskBoxes_) {
        uint32_t mask = 0;
        for (int channel = 0; channel < 8; ++channel) {
            if (group.boxes[channel]->isChecked()) {
                mask |= 1u << channel;
            }
        }
        // The member pointer selects the image's field. Ticked channels 0 and 3 store 1 + 8 = 9.
        image.*group.mask = mask;
    }
    ShowStatus(QStringLiteral(" "));
}

void TForm14::ZapisOkno(const data::ConfigImage& image) {
    for (const TMaskBoxes& group : maskBoxes_) {
        for (int channel = 0; channel < 8; ++channel) {
            // The member access binds before the shift: a mask of 9 shifted by 3 is 1, so channel
            // 3 is ticked.
            group.boxes[channel]->setChecked((image.*group.mask >> channel) & 1u);
        }
    }
}

} // namespace ui::settings
