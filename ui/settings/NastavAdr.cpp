/*
 * Moves the module's address and baud index between the dialog's two controls and a configuration
 * image. Reading checks the address first and stops at the first bad value with its message in the
 * status line; when both pass, the line is blanked.
 */
#include "ui/settings/NastavAdr.h"

#include "config/model/BaudTable.h"
#include "config/model/TextToIntInRange.h"
#include "ui_NastavAdr.h"

namespace ui::settings {

TForm12::TForm12(QWidget* parent) : SettingsDialog(parent), ui_(std::make_unique<Ui::TForm12>()) {
    ui_->setupUi(this);
    SetUpPattern(250, ui_->Edit1, config::model::AddressPlan(), "settings address");
}

TForm12::~TForm12() = default;

void TForm12::PrectiOkno(data::ConfigImage& image) {
    const config::model::Setting& address = *config::model::FindSetting("address");
    // The limits come from the settings table but the message below spells out its range, so a
    // change to one needs the other.
    if (!config::model::TextToByteInRange(ui_->Edit1->text().toStdString(),
                                          static_cast<int32_t>(address.low),
                                          static_cast<int32_t>(address.high), image.Address)) {
        ShowStatus(QString::fromUtf8(" Adresa modulu musí být v rozsahu 0-255."));
        return;
    }
    const int baudIndex = ui_->ComboBox1->currentIndex();
    // An empty selection gives -1, which the cast below would otherwise turn into 255.
    if (baudIndex < 0 || baudIndex >= config::model::kBaudIndexCount) {
        ShowStatus(QString::fromUtf8(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd."));
        return;
    }
    image.BaudIndex = static_cast<uint8_t>(baudIndex);
    ShowStatus(QStringLiteral(" "));
}

// A baud index outside the list leaves no item selected.
void TForm12::ZapisOkno(const data::ConfigImage& image) {
    ui_->Edit1->setText(QString::number(image.Address));
    ui_->ComboBox1->setCurrentIndex(
        image.BaudIndex < config::model::kBaudIndexCount ? image.BaudIndex : -1);
}

} // namespace ui::settings
