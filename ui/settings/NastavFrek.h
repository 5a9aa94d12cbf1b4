#pragma once
// The frequency input's settings: range, conversion factors K1 and K2, the functions of
// DOUT0-DOUT2 and their comparator limits (registers 0-31). Its 26 transfers run back to back.

#include "ui/settings/SettingsDialog.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TForm4;
}

namespace ui::settings {

// Writes one byte to one register and reads it back, the read-back request carrying the value in
// D3 and D4. Returns 0 when confirmed, the failed transaction's code, or 9 when the byte read
// back differs; errorText is then empty, the link's message text, or "Chyba zápisu dat.".
uint8_t ZapisRegistr(uint8_t kind, uint32_t handle, uint8_t address, uint8_t reg, uint8_t value,
                     std::string& errorText);

class TForm4 : public SettingsDialog {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

    void PrectiOkno(data::ConfigImage& image) override;
    void ZapisOkno(const data::ConfigImage& image) override;

protected:
    // A new application font: the form's own font follows it.
    bool event(QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm4> ui_;
};

} // namespace ui::settings
