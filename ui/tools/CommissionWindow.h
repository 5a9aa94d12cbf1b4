#pragma once
// "Uvést linku do provozu…": the line's plan (a folder of ADDRESS.profile files) as a table, and
// new modules given their planned address and profile one after another, as rt417ctl commission
// --loop does: one big line says what to do now ("Připojte nový modul", "Restartujte modul"),
// Stop ends the run between two looks at the line.

#include "config/ops/Commissioning.h"
#include "ui/common/HeldClose.h"
#include "ui/tools/ToolWindow.h"

#include <memory>
#include <optional>

namespace Ui {
class CommissionWindow;
}

namespace ui::tools {

class CommissionWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit CommissionWindow(QWidget* parent = nullptr);
    ~CommissionWindow() override;

    // "Načíst plán": the folder's profiles into the table; false (status panel) when refused.
    bool LoadPlan();
    // "Spustit": module after module until every planned address answers with its profile or
    // Stop; window messages run while the line is awaited.
    void Run();
    // "Zastavit".
    void StopRun() { stopAsked_ = true; }

    QString StepText() const;
    QString HandText() const;
    // The table's state column of a planned address, or empty.
    QString StateText(int address) const;

    void done(int result) override;

protected:
    void FormShow() override;

private:
    void ShowStep(const config::ops::CommissionEvent& event);
    void ShowSurvey(const std::vector<config::ops::PlannedModule>& modules);
    void SetRunning(bool running);
    bool Wait(std::chrono::milliseconds time);

    std::unique_ptr<Ui::CommissionWindow> ui_;
    ui::common::HeldClose heldClose_;
    std::optional<config::ops::CommissionPlan> plan_;
    bool stopAsked_ = false;
};

} // namespace ui::tools
