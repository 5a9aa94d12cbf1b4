#include "ui/settings/NastavFrek.h"

#include "link/LinkBinding.h"
#include "ui/settings/TextToIntInRange.h"
#include "ui_NastavFrek.h"

#include <QFont>

#include <array>
#include <utility>

namespace {

enum class TFreqSetting { FreqRange, K1, K2, OutFunction, DeactLimit, ActLimit };

// One setting of the image and the registers holding it, least significant byte first.
struct TFreqField {
    uint8_t firstRegister;
    uint8_t width;
    TFreqSetting setting;
    uint8_t output; // DOUT0-DOUT2 for the output functions and limits
};

constexpr std::array<TFreqField, 12> kFields = {{
    {0, 1, TFreqSetting::FreqRange, 0},
    {2, 2, TFreqSetting::K1, 0},
    {5, 2, TFreqSetting::K2, 0},
    {8, 1, TFreqSetting::OutFunction, 0},
    {10, 3, TFreqSetting::DeactLimit, 0},
    {13, 3, TFreqSetting::ActLimit, 0},
    {16, 1, TFreqSetting::OutFunction, 1},
    {18, 3, TFreqSetting::DeactLimit, 1},
    {21, 3, TFreqSetting::ActLimit, 1},
    {24, 1, TFreqSetting::OutFunction, 2},
    {26, 3, TFreqSetting::DeactLimit, 2},
    {29, 3, TFreqSetting::ActLimit, 2},
}};

// One register per step; reading and writing both go through this table in this order.
struct TTransferStep {
    uint8_t reg;
    uint8_t field; // index into kFields
    uint8_t byte;  // 0 = bits 0-7, 1 = bits 8-15, 2 = bits 16-23
};

constexpr size_t kStepCount = 26;

constexpr std::array<TTransferStep, kStepCount> MakeTransferTable() {
    std::array<TTransferStep, kStepCount> table{};
    size_t step = 0;
    for (size_t field = 0; field < kFields.size(); ++field) {
        for (uint8_t byte = 0; byte < kFields[field].width; ++byte) {
            table[step++] = {static_cast<uint8_t>(kFields[field].firstRegister + byte),
                             static_cast<uint8_t>(field), byte};
        }
    }
    return table;
}

constexpr std::array<TTransferStep, kStepCount> kTransferTable = MakeTransferTable();

// The figure shown after step k (1-26).
int StepPercent(size_t k) {
    return static_cast<int>(100 * k / kStepCount);
}

bool IsLastByte(const TTransferStep& step) {
    return step.byte + 1 == kFields[step.field].width;
}

uint32_t FieldValue(const TConfigImage& image, const TFreqField& field) {
    switch (field.setting) {
    case TFreqSetting::FreqRange:
        return image.FreqRange;
    case TFreqSetting::K1:
        return image.K1;
    case TFreqSetting::K2:
        return image.K2;
    case TFreqSetting::OutFunction:
        return image.OutFunction[field.output];
    case TFreqSetting::DeactLimit:
        return image.DeactLimit[field.output];
    case TFreqSetting::ActLimit:
        return image.ActLimit[field.output];
    }
    return 0;
}

void StoreField(TConfigImage& image, const TFreqField& field, uint32_t value) {
    switch (field.setting) {
    case TFreqSetting::FreqRange:
        image.FreqRange = static_cast<uint8_t>(value);
        break;
    case TFreqSetting::K1:
        image.K1 = static_cast<uint16_t>(value);
        break;
    case TFreqSetting::K2:
        image.K2 = static_cast<uint16_t>(value);
        break;
    case TFreqSetting::OutFunction:
        image.OutFunction[field.output] = static_cast<uint8_t>(value);
        break;
    case TFreqSetting::DeactLimit:
        image.DeactLimit[field.output] = value;
        break;
    case TFreqSetting::ActLimit:
        image.ActLimit[field.output] = value;
        break;
    }
}

constexpr int32_t kFactorLow = 1;
constexpr int32_t kFactorHigh = 1000;
constexpr int32_t kLimitLow = 0;
// The registers hold 24 bits, but the window accepts only up to 2^23 - 1.
constexpr int32_t kLimitHigh = 8388607;

} // namespace

uint8_t ZapisRegistr(uint8_t kind, uint32_t handle, uint8_t address, uint8_t reg, uint8_t value,
                     std::string& errorText) {
    const TRegisterWriteResult result = RegisterWrite(TLinkTarget{kind, handle, address}, reg,
                                                      value, ReadBackRequest::WrittenValue);
    if (result.code != 0) {
        errorText = MessageText(kind, result.code);
        return result.code;
    }
    if (result.mismatch) {
        errorText = SettingsDialog::kWriteMismatchText;
        return 9;
    }
    errorText.clear();
    return 0;
}

TForm4::TForm4(QWidget* parent) : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm4>()) {
    ui_->setupUi(this);
    // The form's own font, 11 pixels high, keeps its texts inside the small control sizes.
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPixelSize(11);
    setFont(formFont);
    SetUpPattern(50, ui_->GroupBox1);
}

TForm4::~TForm4() = default;

// The bytes of a wider field are held aside until its last one has arrived, so a read that stops
// part-way leaves that field as it was.
void TForm4::PrectiData(TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    ShowProgress(Transfer::Reading, 0);
    uint32_t collected = 0;
    for (size_t k = 0; k < kStepCount; ++k) {
        const TTransferStep& step = kTransferTable[k];
        uint8_t value = 0;
        if (!ReadRegister(*target, step.reg, value)) {
            return;
        }
        if (step.byte == 0) {
            collected = 0;
        }
        collected |= static_cast<uint32_t>(value) << (8 * step.byte);
        if (IsLastByte(step)) {
            StoreField(image, kFields[step.field], collected);
        }
        ShowProgress(Transfer::Reading, StepPercent(k + 1));
    }
    ShowFinished(Transfer::Reading);
}

void TForm4::ZapisData(const TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    const TConfigImage toWrite = image;
    ShowProgress(Transfer::Writing, 0);
    for (size_t k = 0; k < kStepCount; ++k) {
        const TTransferStep& step = kTransferTable[k];
        const auto value =
            static_cast<uint8_t>(FieldValue(toWrite, kFields[step.field]) >> (8 * step.byte));
        std::string errorText;
        if (ZapisRegistr(target->kind, target->handle, target->address, step.reg, value,
                         errorText) != 0) {
            ShowStatus(QStringLiteral(" ") + QString::fromStdString(errorText));
            return;
        }
        ShowProgress(Transfer::Writing, StepPercent(k + 1));
    }
    ShowFinished(Transfer::Writing);
}

// Each field is stored as soon as it passes, so a failure leaves the earlier ones taken.
void TForm4::PrectiOkno(TConfigImage& image) {
    image.FreqRange = ui_->RadioButton2->isChecked() ? 1 : 0;
    if (!TextToWordInRange(ui_->Edit1->text().toStdString(), kFactorLow, kFactorHigh, image.K1)) {
        ShowStatus(QString::fromUtf8(" Hodnota K1 musí být v rozsahu 1-1000."));
        return;
    }
    if (!TextToWordInRange(ui_->Edit2->text().toStdString(), kFactorLow, kFactorHigh, image.K2)) {
        ShowStatus(QString::fromUtf8(" Hodnota K2 musí být v rozsahu 1-1000."));
        return;
    }
    image.OutFunction[0] = ui_->RadioButton9->isChecked() ? 1 : 0;
    image.OutFunction[1] = ui_->RadioButton4->isChecked() ? 1 : 0;
    image.OutFunction[2] = ui_->RadioButton6->isChecked() ? 1 : 0;
    const std::array<std::pair<const QLineEdit*, uint32_t*>, 6> limits = {{
        {ui_->Edit3, &image.ActLimit[0]},
        {ui_->Edit4, &image.DeactLimit[0]},
        {ui_->Edit5, &image.ActLimit[1]},
        {ui_->Edit6, &image.DeactLimit[1]},
        {ui_->Edit7, &image.ActLimit[2]},
        {ui_->Edit8, &image.DeactLimit[2]},
    }};
    for (const auto& [edit, limit] : limits) {
        if (!TextToDWordInRange(edit->text().toStdString(), kLimitLow, kLimitHigh, *limit)) {
            ShowStatus(QString::fromUtf8(" Hodnota Meze komparace musí být v rozsahu 0-8388607."));
            return;
        }
    }
    ShowStatus(QStringLiteral(" "));
}

void TForm4::ZapisOkno(const TConfigImage& image) {
    (image.FreqRange & 1 ? ui_->RadioButton2 : ui_->RadioButton1)->setChecked(true);
    ui_->Edit1->setText(QString::number(image.K1));
    ui_->Edit2->setText(QString::number(image.K2));
    (image.OutFunction[0] & 1 ? ui_->RadioButton9 : ui_->RadioButton8)->setChecked(true);
    (image.OutFunction[1] & 1 ? ui_->RadioButton4 : ui_->RadioButton3)->setChecked(true);
    (image.OutFunction[2] & 1 ? ui_->RadioButton6 : ui_->RadioButton5)->setChecked(true);
    ui_->Edit3->setText(QString::number(image.ActLimit[0]));
    ui_->Edit4->setText(QString::number(image.DeactLimit[0]));
    ui_->Edit5->setText(QString::number(image.ActLimit[1]));
    ui_->Edit6->setText(QString::number(image.DeactLimit[1]));
    ui_->Edit7->setText(QString::number(image.ActLimit[2]));
    ui_->Edit8->setText(QString::number(image.DeactLimit[2]));
}
