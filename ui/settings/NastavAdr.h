#pragma once
// The module's bus address and baud rate (registers 63 and 62, in that order).

#include "ui/settings/SettingsDialog.h"

#include <memory>

namespace Ui {
class TForm12;
}

namespace ui::settings {

class TForm12 : public SettingsDialog {
    Q_OBJECT

public:
    explicit TForm12(QWidget* parent = nullptr);
    ~TForm12() override;

    void PrectiOkno(data::ConfigImage& image) override;
    void ZapisOkno(const data::ConfigImage& image) override;

private:
    std::unique_ptr<Ui::TForm12> ui_;
};

} // namespace ui::settings
