#pragma once
// The common behaviour of the module settings dialogs: a working image copied from the record
// when shown and the four buttons "Zapsat", "Přečíst", "Ok" and "Cancel", every operation
// reporting its outcome in the status panel. A dialog adds its form and its four operations on
// the working image.

#include "config/ops/GroupTransfer.h"
#include "config/ops/RecordedWrites.h"
#include "data/ProgramData.h"
#include "ui/common/HeldClose.h"
#include "ui/common/ModuleWindow.h"

#include <QString>

#include <string>

namespace ui::settings {

class SettingsDialog : public ui::common::ModuleWindow {
    Q_OBJECT

public:
    // Reads the dialog's registers from the module into the image along the dialog's transfer
    // plan, stopping at the first failure.
    virtual void PrectiData(data::ConfigImage& image);
    // Writes the dialog's fields of (a copy of) the image to the module along the plan, each
    // byte read back, on record in the journal; nothing is sent when the journal cannot be
    // written.
    virtual void ZapisData(const data::ConfigImage& image);
    // Takes the window's values into the image; the outcome is the status text alone.
    virtual void PrectiOkno(data::ConfigImage& image) = 0;
    // Puts the image's values into the window.
    virtual void ZapisOkno(const data::ConfigImage& image) = 0;

    void FormShow() override;
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    const data::ConfigImage& WorkingImage() const { return working_; }

    // A byte that read back differently from what was written; shown after one blank.
    static constexpr const char* kWriteMismatchText = "Chyba zápisu dat.";

    // A close asked for while "Přečíst" or "Zapsat" runs is taken when its handler returns.
    void done(int result) override;

protected:
    enum class Transfer { Reading, Writing };

    explicit SettingsDialog(QWidget* parent);

    // Called by the dialog after its form is set up: fixes the size, wires Button1-Button4,
    // puts one panel into StatusBar1, names the first control of the tab order, the
    // registers the dialog reads and writes and what the journal calls its write.
    void SetUpPattern(int statusPanelWidth, QWidget* firstControl,
                      const config::model::TransferPlan& plan, const char* journalOperation);

    // True when the status text reports success: exactly one character.
    bool StatusIsSuccess() const;

    // Lets pending window messages run, then pauses 1 ms.
    static void LetMessagesRunAndPause();

private:
    // After a read: names in the status the values the module holds that the window cannot
    // write back.
    void NoteValuesTheWindowCannotWrite();
    config::ops::TransferCallbacks Pacing(Transfer transfer);
    void ShowProgress(Transfer transfer, int percent);
    // The final text of a transfer: finished, the link's message or the mismatch text. Gives
    // the failure's text without its blank, empty after success.
    std::string ShowOutcome(Transfer transfer, const links::LinkTarget& target,
                            const config::ops::TransferResult& result);

    const config::model::TransferPlan* plan_ = nullptr;
    const char* journalOperation_ = "";
    data::ConfigImage working_{};
    ui::common::HeldClose heldClose_{*this};
};

} // namespace ui::settings
