#pragma once
// What every window working on the record's link shares: the record it is given and the tool's
// link beside it, the connection test and its text, the one-panel status bar through which it
// reports, and the opening (centred on the screen, FormShow, the focus on the first control of the
// tab order). A window adds its form and its handlers.

#include "data/ProgramData.h"
#include "journal/OnRecord.h"
#include "links/LinkTarget.h"
#include "links/RecordSession.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QShowEvent;
class QStatusBar;

namespace ui::common {

class ModuleWindow : public QDialog {
    Q_OBJECT

public:
    // The record the window works on; not owned. Set by the opener before the window is shown.
    void SetData(data::TData* data) { data_ = data; }
    // The tool's link, kept in step with that record; not owned. Set with the record: without
    // it the window has no usable link.
    void SetLink(links::RecordSession* link) { link_ = link; }
    QString StatusText(int panel = 0) const;

    // The text a window shows when its record holds no usable link.
    static constexpr const char* kNotConnectedText = " Připojení k modulu není inicializováno.";
    // A write refused because its journal entry could not be written.
    static constexpr const char* kJournalRefusedText =
        " Deník zápisů nelze zapsat, do modulu nic nezapsáno.";
    // Added to a write's outcome when its final journal entry could not be written.
    static constexpr const char* kJournalGapText =
        " (deník zápisů nelze zapsat, výsledek zápisu v něm chybí)";

signals:
    // Every status text as it is set, before anything further happens.
    void StatusTextSet(const QString& text);

protected:
    explicit ModuleWindow(QWidget* parent);

    // Call after setupUi: fixes the client size, gives the status bar its one panel (at least
    // statusPanelWidth wide), takes the default role from every button (so Enter presses
    // nothing), fits texts to the system font and names the first control of the tab order,
    // which has the focus when the window opens.
    void FinishWindow(QStatusBar* statusBar, int statusPanelWidth, QWidget* firstControl);
    // Runs when the window is shown (not when it comes back from being minimised).
    virtual void FormShow() = 0;

    data::TData* Record() const { return data_; }
    links::RecordSession* Link() const { return link_; }
    // Where an operation's transactions go (the link's target), taken once when it starts;
    // nothing without a record or a usable link.
    std::optional<links::LinkTarget> LinkTarget() const;
    // The connection test: false without a record (nothing shown) or while the link is not
    // initialised (then the status panel says so). Nothing may be sent after false.
    bool PassesConnectionTest();
    // Sets the status panel and repaints it at once: the window may not return to the event loop
    // before its next transaction.
    void ShowStatus(const QString& text);
    // Adds an explanation to the status panel's tooltip, under the text; until the next status.
    void SetStatusTip(const QString& tip);
    // After a write on record: what the journal could not take, in the status panel (the
    // journal's path and the reason in its tooltip). Nothing when the journal took both entries.
    // False when the write was refused.
    bool ShowJournalTrouble(const journal::Recorded& recorded);

    void showEvent(QShowEvent* event) override;

private:
    data::TData* data_ = nullptr;
    links::RecordSession* link_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QWidget* firstControl_ = nullptr;
};

} // namespace ui::common
