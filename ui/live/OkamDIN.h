#pragma once
// The live state of the digital inputs DIN0-DIN7, read ten times a second.

#include "ui/live/LiveForm.h"

#include <memory>

class QTimer;
namespace Ui {
class TForm11;
}

namespace ui::live {

class TForm11 : public TLiveForm {
    Q_OBJECT

public:
    explicit TForm11(QWidget* parent = nullptr);
    ~TForm11() override;

    void Timer1Timer();
    void Button1Click();

private:
    std::unique_ptr<Ui::TForm11> ui_;
    QTimer* Timer1 = nullptr;
    std::vector<QLabel*> inputLabels_;
};

} // namespace ui::live
