#pragma once
// What the live-value windows share: the record they work on, the module address taken when
// the window is shown, the one-panel status bar, the connection test and one transaction with
// its message text.

#include "data/ProgramData.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QShowEvent;
class QStatusBar;
class QTimer;

// The request's and then the answer's D0-D4.
using TDataBytes = std::array<uint8_t, 5>;

// The outcome of one transaction: the result code and, for every code, 0 included, a blank and
// its message text.
struct TOutcome {
    uint8_t result = 0;
    QString message;
};

// "1" when the bit (0-7) of the byte is set, "0" when it is clear.
QString BitText(uint8_t byte, int bit);

class TLiveForm : public QDialog {
    Q_OBJECT

public:
    // The record the window works on; not owned. Set by the opener before the window is shown.
    void SetData(TData* data) { this->data = data; }
    QString StatusText(int panel = 0) const;

protected:
    explicit TLiveForm(QWidget* parent);

    // Call after setupUi: fixes the client size, gives the status bar its panel, takes the
    // default role from every button (so Enter presses nothing), fits labels to their text and
    // names the first control of the tab order, which has the focus when the window opens.
    void FinishForm(QStatusBar* statusBar, QWidget* firstControl);
    // Runs when the window is shown (not when it comes back from being minimised).
    virtual void FormShow() = 0;

    // The interval timer Timer1, stopped; it belongs to the window.
    QTimer* CreateTimer1(int intervalMs);

    void SetModuleAddress(uint8_t address) { moduleAddress = address; }
    // Takes the record's module address, when a record is attached.
    void TakeModuleAddress();

    // The connection test: false without a record (nothing shown) or while the link is not
    // initialised (then the status panel says so). Nothing may be sent after false.
    bool PassesConnectionTest();
    // One transaction to the window's module address; d carries D0-D4 in and out.
    TOutcome Transact(uint8_t command, uint8_t index, TDataBytes& d);
    // Sets the status panel and repaints the status bar at once.
    void ShowStatus(const QString& text);

    // The labels named LabelN for N from first on.
    std::vector<QLabel*> NumberedLabels(int first, int count) const;
    static void ShowBits(const std::vector<QLabel*>& labels, uint8_t byte);

    void showEvent(QShowEvent* event) override;

private:
    TData* data = nullptr;
    uint8_t moduleAddress = 0;
    QStatusBar* statusBar = nullptr;
    QLabel* statusPanel = nullptr;
    QWidget* firstControl_ = nullptr;
};
