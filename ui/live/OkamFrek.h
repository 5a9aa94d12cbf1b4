#pragma once
// The live frequency, period and converted value of the frequency input, each read as a module
// decimal number. The next poll starts 500 ms after the previous one ended.

#include "ui/live/LiveForm.h"

#include <memory>

class QTimer;
namespace Ui {
class TForm3;
}

namespace ui::live {

class TForm3 : public TLiveForm {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    void Timer1Timer();
    void Button2Click();

    // Escape and the close box end here as well as "Cancel": no tick may follow the close.
    void done(int result) override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TForm3> ui_;
    QTimer* Timer1 = nullptr;
};

} // namespace ui::live
