/*
 * Moves the frequency settings between the form's controls and a configuration image, and offers a
 * confirmed write of a single register. SettingsDialog drives the form: it calls ZapisOkno to fill
 * the controls from its working image and PrectiOkno to take them back before a write or an Ok.
 * PrectiOkno reports through the status text alone, so the text it leaves decides whether the base
 * class goes on.
 */
#include "ui/settings/NastavFrek.h"

#include "config/model/TextToIntInRange.h"
#include "links/LinkBinding.h"
#include "links/RegisterAccess.h"
#include "links/Result.h"
#include "ui_NastavFrek.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <array>
#include <tuple>

namespace ui::settings {

namespace {

// The form's own font, 11 pixels high beside the usual 12 of the application's, keeps its texts
// inside the small control sizes; a larger application font makes it larger in proportion.
QFont FormFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    const int applicationPixels = QFontInfo(QApplication::font()).pixelSize();
    // Adding 6 rounds the integer division to the nearest pixel: 12 gives 138 / 12 = 11 and 16
    // gives 182 / 12 = 15. Smaller application fonts stay at 11.
    font.setPixelSize(std::max(11, (applicationPixels * 11 + 6) / 12));
    return font;
}

// The result code ZapisRegistr gives for a byte that read back differently.
constexpr uint8_t kMismatchCode = 9;

// Edit-box text into a field within the setting's accepted range.
template <typename T> bool TakeInRange(const QLineEdit* edit, const char* settingName, T& field) {
    // The name must be one FindSetting knows, as its result is dereferenced at once.
    const config::model::Setting& setting = *config::model::FindSetting(settingName);
    const auto low = static_cast<int32_t>(setting.low);
    const auto high = static_cast<int32_t>(setting.high);
    const std::string text = edit->text().toStdString();
    // The field's width picks the parser at compile time: two bytes take the word version, a
    // uint32_t limit the double-word one.
    if constexpr (sizeof(T) == sizeof(uint16_t)) {
        return config::model::TextToWordInRange(text, low, high, field);
    } else {
        return config::model::TextToDWordInRange(text, low, high, field);
    }
}

} // namespace

uint8_t ZapisRegistr(uint8_t kind, uint32_t handle, uint8_t address, uint8_t reg, uint8_t value,
                     std::string& errorText) {
    const links::RegisterWriteResult result =
        links::RegisterWrite(links::LinkTarget{kind, handle, address}, reg, value,
                             protocol::ReadBackRequest::WrittenValue);
    // A failed transaction is reported ahead of a mismatch, and the message is made from the same
    // translated code that is returned.
    if (result.code != 0) {
        const uint8_t code = links::WindowCode(result.code);
        errorText = links::MessageText(kind, code);
        return code;
    }
    if (result.mismatch) {
        errorText = SettingsDialog::kWriteMismatchText;
        return kMismatchCode;
    }
    errorText.clear();
    return 0;
}

TForm4::TForm4(QWidget* parent) : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm4>()) {
    ui_->setupUi(this);
    setFont(FormFont());
    // SetUpPattern finds Button1 to Button4 and StatusBar1 by object name, so setupUi must have
    // created them before.
    SetUpPattern(50, ui_->GroupBox1, config::model::FrequencyPlan(), "settings frequency");
}

TForm4::~TForm4() = default;

bool TForm4::event(QEvent* event) {
    // setFont raises a FontChange on the form, not another ApplicationFontChange, so this does not
    // trigger itself.
    if (event->type() == QEvent::ApplicationFontChange) {
        setFont(FormFont());
    }
    return SettingsDialog::event(event);
}

// Each field is stored as soon as it passes, so a failure leaves the earlier ones taken.
void TForm4::PrectiOkno(data::ConfigImage& image) {
    image.FreqRange = ui_->RadioButton2->isChecked() ? 1 : 0;
    if (!TakeInRange(ui_->Edit1, "k1", image.K1)) {
        // The range in this text is fixed while the check takes its limits from the setting, so a
        // change of the limits has to be made here too.
        ShowStatus(QString::fromUtf8(" Hodnota K1 musí být v rozsahu 1-1000."));
        return;
    }
    if (!TakeInRange(ui_->Edit2, "k2", image.K2)) {
        ShowStatus(QString::fromUtf8(" Hodnota K2 musí být v rozsahu 1-1000."));
        return;
    }
    image.OutFunction[0] = ui_->RadioButton9->isChecked() ? 1 : 0;
    image.OutFunction[1] = ui_->RadioButton4->isChecked() ? 1 : 0;
    image.OutFunction[2] = ui_->RadioButton6->isChecked() ? 1 : 0;
    const std::array<std::tuple<const QLineEdit*, const char*, uint32_t*>, 6> limits = {{
        {ui_->Edit3, "dout0_activation", &image.ActLimit[0]},
        {ui_->Edit4, "dout0_deactivation", &image.DeactLimit[0]},
        {ui_->Edit5, "dout1_activation", &image.ActLimit[1]},
        {ui_->Edit6, "dout1_deactivation", &image.DeactLimit[1]},
        {ui_->Edit7, "dout2_activation", &image.ActLimit[2]},
        {ui_->Edit8, "dout2_deactivation", &image.DeactLimit[2]},
    }};
    for (const auto& [edit, name, limit] : limits) {
        if (!TakeInRange(edit, name, *limit)) {
            ShowStatus(QString::fromUtf8(" Hodnota Meze komparace musí být v rozsahu 0-8388607."));
            return;
        }
    }
    // A single blank is the success mark StatusIsSuccess tests by length; after a longer text
    // Button1Click sends nothing and Button3Click leaves the record's image as it was.
    ShowStatus(QStringLiteral(" "));
}

// Bit 0 alone picks the button of each pair: 3 checks RadioButton2 and 2 checks RadioButton1, and
// a later PrectiOkno stores plain 1 or 0.
void TForm4::ZapisOkno(const data::ConfigImage& image) {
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

} // namespace ui::settings
