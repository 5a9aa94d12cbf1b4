#include "ui/settings/NastavDIO.h"

#include "ui_NastavDIO.h"

#include <QCheckBox>

namespace {

struct TRegisterStep {
    uint8_t reg;
    uint32_t TConfigImage::*mask;
    int percent;
};

// Only bits 0-7 of a mask have a register; the figures are steps 1, 5 and 9 of twelve.
constexpr std::array<TRegisterStep, 3> kSteps = {{
    {32, &TConfigImage::DoutInitial, 8},
    {33, &TConfigImage::DinNegation, 41},
    {34, &TConfigImage::DoutNegation, 75},
}};

constexpr uint32_t kChannelBits = 0xFF;

} // namespace

TForm14::TForm14(QWidget* parent) : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm14>()) {
    ui_->setupUi(this);
    SetUpPattern(50, ui_->CheckBox1);
    maskBoxes_ = {{
        {&TConfigImage::DinNegation, BoxesFrom(1)},
        {&TConfigImage::DoutNegation, BoxesFrom(33)},
        {&TConfigImage::DoutInitial, BoxesFrom(65)},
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

// Messages run and the pause follow every register, the last one included.
void TForm14::PrectiData(TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    ShowProgress(Transfer::Reading, 0);
    for (const TRegisterStep& step : kSteps) {
        uint8_t value = 0;
        if (!ReadRegister(*target, step.reg, value)) {
            return;
        }
        image.*step.mask = (image.*step.mask & ~kChannelBits) | value;
        ShowProgress(Transfer::Reading, step.percent);
        LetMessagesRunAndPause();
    }
    ShowFinished(Transfer::Reading);
}

void TForm14::ZapisData(const TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    // Messages run during the write and may change the working image.
    const TConfigImage toWrite = image;
    ShowProgress(Transfer::Writing, 0);
    for (const TRegisterStep& step : kSteps) {
        if (!WriteRegister(*target, step.reg, static_cast<uint8_t>(toWrite.*step.mask))) {
            return;
        }
        ShowProgress(Transfer::Writing, step.percent);
        LetMessagesRunAndPause();
    }
    ShowFinished(Transfer::Writing);
}

// Nothing here can fail; bits 8-31, which no box shows, are cleared.
void TForm14::PrectiOkno(TConfigImage& image) {
    for (const TMaskBoxes& group : maskBoxes_) {
        uint32_t mask = 0;
        for (int channel = 0; channel < 8; ++channel) {
            if (group.boxes[channel]->isChecked()) {
                mask |= 1u << channel;
            }
        }
        image.*group.mask = mask;
    }
    ShowStatus(QStringLiteral(" "));
}

void TForm14::ZapisOkno(const TConfigImage& image) {
    for (const TMaskBoxes& group : maskBoxes_) {
        for (int channel = 0; channel < 8; ++channel) {
            group.boxes[channel]->setChecked((image.*group.mask >> channel) & 1u);
        }
    }
}
