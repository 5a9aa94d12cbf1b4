#pragma once
// What the live-value windows share beyond the module window: the module address taken when the
// window is shown, the poll timer, one transaction with its message text and the bit labels.

#include "config/ops/RecordedWrites.h"
#include "ui/common/ModuleWindow.h"

#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QStatusBar;

namespace ui::live {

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

class TLiveForm : public ui::common::ModuleWindow {
    Q_OBJECT

protected:
    explicit TLiveForm(QWidget* parent);

    // Call after setupUi: finishes the window (its status panel in statusBar, the first control
    // of the tab order) and gives the value panels PanelN their colours.
    void FinishForm(QStatusBar* statusBar, QWidget* firstControl);

    // The interval timer Timer1, stopped; it belongs to the window.
    QTimer* CreateTimer1(int intervalMs);
    // The same, calling the window's tick handler on every timeout.
    template <typename Form> QTimer* CreateTimer1(int intervalMs, void (Form::*tick)()) {
        QTimer* timer = CreateTimer1(intervalMs);
        connect(timer, &QTimer::timeout, static_cast<Form*>(this), tick);
        return timer;
    }

    // The window is created: module address 0 until the window is shown.
    void FormCreate() { SetModuleAddress(0); }
    // The window is shown: the record's module address, which the window keeps while it is open.
    void FormShow() override { TakeModuleAddress(); }

    void SetModuleAddress(uint8_t address) { moduleAddress_ = address; }
    uint8_t ModuleAddress() const { return moduleAddress_; }
    // Takes the record's module address, when a record is attached.
    void TakeModuleAddress();

    // One transaction to the window's module address; d carries D0-D4 in and out. Only after
    // the connection test has passed.
    TOutcome Transact(uint8_t command, uint8_t index, TDataBytes& d);
    // Where an operation of the window goes: the record's link and the window's module
    // address. Only after the connection test has passed.
    links::LinkTarget WindowTarget() const;
    // A result code as the window shows it: narrowed to 0-255, with a blank and its message
    // text, fetched for every code, 0 included.
    TOutcome OutcomeOf(uint32_t code) const;
    // One poll after the connection test: the transaction, the answer to show when it succeeded
    // and the outcome's text in the status panel either way.
    void Poll(uint8_t command, uint8_t index, const std::function<void(const TDataBytes&)>& show);

    // The configuration core's writes through the window's own transaction, so that a write on
    // record keeps the window's texts: the last transaction's message is kept for the status.
    class WindowWrites : public config::ops::ModuleWrites {
    public:
        explicit WindowWrites(TLiveForm& form) : form_(form) {}
        // The live windows write no settings: refused without a transaction.
        config::ops::TransferResult WriteGroup(const config::model::TransferPlan&,
                                               const data::ConfigImage&,
                                               const config::ops::TransferCallbacks&) override;
        uint32_t WriteOutputs(uint8_t outputs) override;
        uint32_t ClearStatus() override;
        const QString& Message() const { return message_; }

    private:
        uint32_t Send(uint8_t command, uint8_t index, uint8_t value);

        TLiveForm& form_;
        QString message_;
    };

    // The labels named LabelN for N from first on.
    std::vector<QLabel*> NumberedLabels(int first, int count) const;
    static void ShowBits(const std::vector<QLabel*>& labels, uint8_t byte);

private:
    uint8_t moduleAddress_ = 0;
};

} // namespace ui::live
