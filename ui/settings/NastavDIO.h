#pragma once
// Negation of the digital inputs and outputs and the outputs' initial state (registers 32-34).

#include "ui/settings/SettingsDialog.h"

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class TForm14;
}

namespace ui::settings {

class TForm14 : public SettingsDialog {
    Q_OBJECT

public:
    explicit TForm14(QWidget* parent = nullptr);
    ~TForm14() override;

    void PrectiOkno(data::ConfigImage& image) override;
    void ZapisOkno(const data::ConfigImage& image) override;

private:
    using TChannelBoxes = std::array<QCheckBox*, 8>;
    struct TMaskBoxes {
        uint32_t data::ConfigImage::*mask;
        TChannelBoxes boxes;
    };

    TChannelBoxes BoxesFrom(int firstNumber) const;

    std::unique_ptr<Ui::TForm14> ui_;
    std::array<TMaskBoxes, 3> maskBoxes_{};
};

} // namespace ui::settings
