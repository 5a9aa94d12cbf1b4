#pragma once
// Writes the digital outputs DOUT0-DOUT7 at once, from eight check boxes.

#include "ui/live/LiveForm.h"

#include <memory>

namespace Ui {
class TForm9;
}

namespace ui::live {

class TForm9 : public TLiveForm {
    Q_OBJECT

public:
    explicit TForm9(QWidget* parent = nullptr);
    ~TForm9() override;

    void Button1Click();
    void Button2Click();

private:
    uint8_t OutputByte() const;

    std::unique_ptr<Ui::TForm9> ui_;
};

} // namespace ui::live
