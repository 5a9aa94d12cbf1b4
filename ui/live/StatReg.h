#pragma once
// The 32 bits of the module's status register, read twice a second, and its clearing.

#include "ui/live/LiveForm.h"

#include <memory>

class QTimer;
namespace Ui {
class TForm15;
}

namespace ui::live {

class TForm15 : public TLiveForm {
    Q_OBJECT

public:
    explicit TForm15(QWidget* parent = nullptr);
    ~TForm15() override;

    void Timer1Timer();
    void Button1Click();
    void Button2Click();

private:
    std::unique_ptr<Ui::TForm15> ui_;
    QTimer* Timer1 = nullptr;
    // Value labels of bits 0-7, 8-15, 16-23 and 24-31.
    std::vector<QLabel*> columns_[4];
};

} // namespace ui::live
