#pragma once
// "Hledat moduly…": looks for modules over the link the user has opened, at a range of
// addresses and at the current or every baud rate, and makes a module found the connected one.

#include "config/ops/ModuleScan.h"
#include "ui/common/HeldClose.h"
#include "ui/tools/ToolWindow.h"

#include <memory>
#include <vector>

class QKeyEvent;

namespace Ui {
class ModuleScanDialog;
}

namespace ui::tools {

class ModuleScanDialog : public ToolWindow {
    Q_OBJECT

public:
    explicit ModuleScanDialog(QWidget* parent = nullptr);
    ~ModuleScanDialog() override;

    // "Hledat": scans, lets window messages run between attempts, leaves the link at the
    // record's baud rate afterwards.
    void Scan();
    // "Zastavit": ends the scan before its next attempt.
    void StopScan() { stopAsked_ = true; }
    // "Použít" or a double click: the module of a row becomes the connected one.
    void UseRow(int row);

    QString ProgressText() const;
    const std::vector<config::ops::ScanHit>& Found() const { return found_; }

    void done(int result) override;

protected:
    // The record's baud rate and link time-out into the window.
    void FormShow() override;
    // Enter on "Použít" takes the selected module; the window has no default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ConnectControls();
    void AddFound(const config::ops::ScanHit& hit);
    void SetScanning(bool scanning);
    // The open LAN link's time-out per transaction, in ms.
    int LinkTimeoutMs() const;

    std::unique_ptr<Ui::ModuleScanDialog> ui_;
    ui::common::HeldClose heldClose_;
    bool stopAsked_ = false;
    std::vector<config::ops::ScanHit> found_;
};

} // namespace ui::tools
