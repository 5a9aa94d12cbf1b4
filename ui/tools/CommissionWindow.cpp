/*
 * Loads a commissioning plan into a table and runs a Commissioner over it, one module after
 * another, showing each step in large text. The run stays on the window's own thread: the
 * Commissioner calls back into ShowStep to report and into Wait to pass time, and Wait lets window
 * messages run so that Stop and closing still work. Both of those only set stopAsked_, which Wait
 * turns into a false result. plan_ has to hold a plan for the whole run, because the callbacks
 * read it.
 */
#include "ui/tools/CommissionWindow.h"

#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "journal/Place.h"

#include "ui_CommissionWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QThread>

#include <filesystem>

namespace ui::tools {
namespace {

constexpr int kStatusWidth = 420;

// The address is worded to follow "na" in the callers' sentences, so it does not read as a text of
// its own.
QString Place(uint8_t address, uint8_t baudIndex) {
    return QStringLiteral("adrese %1 (%2 Bd)")
        .arg(address)
        .arg(config::model::BaudRateFromIndex(baudIndex));
}

QString StateWord(config::ops::PlannedState state) {
    switch (state) {
    case config::ops::PlannedState::Equal:
        return QStringLiteral("uveden do provozu, shoduje se s profilem");
    case config::ops::PlannedState::Differs:
        return QStringLiteral("odpovídá, ale liší se od profilu");
    // Absent leaves the switch for the shared return below, which also gives a value outside the
    // enumeration a text.
    case config::ops::PlannedState::Absent:
        break;
    }
    return QStringLiteral("neodpovídá");
}

} // namespace

CommissionWindow::CommissionWindow(QWidget* parent)
    : ToolWindow(parent), ui_(std::make_unique<Ui::CommissionWindow>()), heldClose_(*this) {
    ui_->setupUi(this);
    // The line that says what to do now is read from across the cabinet.
    QFont big = ui_->stepLabel->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    ui_->stepLabel->setFont(big);
    // Room for two lines of the enlarged font plus 8 pixels is kept from the start, so a longer
    // step text that wraps has its space.
    ui_->stepLabel->setMinimumHeight(QFontMetrics(big).height() * 2 + 8);
    ui_->planTable->horizontalHeader()->setStretchLastSection(true);
    ui_->planTable->verticalHeader()->setVisible(false);
    ui_->planTable->setColumnWidth(1, 240);
    connect(ui_->loadButton, &QPushButton::clicked, this, [this] { LoadPlan(); });
    connect(ui_->folderEdit, &QLineEdit::returnPressed, this, [this] { LoadPlan(); });
    // Run goes through heldClose_ so that a close asked for during the run is held back until Run
    // has returned; otherwise the window could finish under the loop still using it.
    connect(ui_->startButton, &QPushButton::clicked, this,
            [this] { heldClose_.RunOperation([this] { Run(); }); });
    connect(ui_->stopButton, &QPushButton::clicked, this, &CommissionWindow::StopRun);
    // reject ends in the virtual done, so the close button is held during a run in the same way as
    // any other close.
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    FinishToolWindow(ui_->statusBar, kStatusWidth, ui_->folderEdit);
}

CommissionWindow::~CommissionWindow() = default;

// Nothing is taken from the record when the window is shown; Run reads the link and the timeout
// when it starts.
void CommissionWindow::FormShow() {}

QString CommissionWindow::StepText() const {
    return ui_->stepLabel->text();
}

QString CommissionWindow::HandText() const {
    return ui_->handLabel->text();
}

// Rows are found by the address text in column 0, the same key ShowSurvey uses, so that column
// must stay the plain decimal number LoadPlan puts there.
QString CommissionWindow::StateText(int address) const {
    for (int row = 0; row < ui_->planTable->rowCount(); ++row) {
        if (ui_->planTable->item(row, 0)->text() == QString::number(address)) {
            return ui_->planTable->item(row, 1)->text();
        }
    }
    return {};
}

void CommissionWindow::done(int result) {
    if (heldClose_.HoldDone(result)) {
        // Closing while the line is awaited stops the run, then the window closes.
        stopAsked_ = true;
        // The base class is not called here: the held close comes back through done once the run
        // is over.
        return;
    }
    ToolWindow::done(result);
}

// An empty folder field leaves an earlier plan and its table as they were, while a folder that is
// refused clears both, so Run cannot go on with a plan the table no longer shows.
bool CommissionWindow::LoadPlan() {
    const QString folder = ui_->folderEdit->text().trimmed();
    if (folder.isEmpty()) {
        ShowStatus(QStringLiteral(" Zadejte složku plánu."));
        return false;
    }
    config::ops::CommissionPlan plan;
    std::string error;
    std::vector<std::string> warnings;
    if (!config::ops::ReadCommissionPlan(folder.toStdString(), std::nullopt, plan, error,
                                         warnings)) {
        plan_.reset();
        ui_->planTable->setRowCount(0);
        ShowStatus(QStringLiteral(" ") + QString::fromStdString(error));
        return false;
    }
    plan_ = plan;
    ui_->planTable->setRowCount(static_cast<int>(plan.profiles.size()));
    int row = 0;
    for (const auto& [address, path] : plan.files) {
        // The table takes ownership of the items and deletes those they replace, so loading again
        // needs no clean-up.
        ui_->planTable->setItem(row, 0, new QTableWidgetItem(QString::number(address)));
        // The state stays unknown until the first survey of a run. Column 2 shows the profile's
        // file name until a survey brings the module's identification.
        ui_->planTable->setItem(row, 1, new QTableWidgetItem(QStringLiteral("?")));
        ui_->planTable->setItem(row, 2,
                                new QTableWidgetItem(QString::fromStdString(
                                    std::filesystem::path(path).filename().string())));
        ++row;
    }
    ShowStatus(QStringLiteral(" Plán načten: %1 adres, linka %2 Bd.")
                   .arg(plan.profiles.size())
                   .arg(config::model::BaudRateFromIndex(plan.lineBaudIndex)));
    return true;
}

// Updates the rows in place by address; a module whose address is not in the table changes
// nothing. An empty identification keeps the text already in column 2, so a module that stops
// answering does not lose its earlier one.
void CommissionWindow::ShowSurvey(const std::vector<config::ops::PlannedModule>& modules) {
    for (const config::ops::PlannedModule& m : modules) {
        for (int row = 0; row < ui_->planTable->rowCount(); ++row) {
            if (ui_->planTable->item(row, 0)->text() == QString::number(m.address)) {
                ui_->planTable->item(row, 1)->setText(StateWord(m.state));
                if (!m.ident.empty()) {
                    ui_->planTable->item(row, 2)->setText(QString::fromStdString(m.ident));
                }
            }
        }
    }
}

// Needs plan_ to be set, which Run ensures before it hands out the callback. Steps that do not
// change where the module in hand answers leave handLabel alone, so it keeps the text of the last
// step that did.
void CommissionWindow::ShowStep(const config::ops::CommissionEvent& event) {
    const config::ops::CommissionPlan& plan = *plan_;
    const QString ident = QString::fromStdString(event.ident);
    QString step;
    switch (event.step) {
    case config::ops::CommissionStep::WaitingForModule:
        step = QStringLiteral("Připojte nový modul");
        ui_->handLabel->setText(QStringLiteral("Modul v ruce: žádný (nový modul odpoví na %1)")
                                    .arg(Place(plan.factoryAddress, plan.factoryBaudIndex)));
        break;
    case config::ops::CommissionStep::ModuleFound:
        step = QStringLiteral("Nový modul nalezen");
        ui_->handLabel->setText(QStringLiteral("Modul v ruce: %1 na %2")
                                    .arg(ident, Place(plan.factoryAddress, plan.factoryBaudIndex)));
        break;
    case config::ops::CommissionStep::AlreadyWritten:
        step = QStringLiteral("Modul už má profil adresy %1, dokončuji jej").arg(event.address);
        break;
    case config::ops::CommissionStep::Writing:
        step = QStringLiteral("Zapisuji profil adresy %1").arg(event.address);
        break;
    case config::ops::CommissionStep::Written:
        step = QStringLiteral("Profil zapsán");
        break;
    case config::ops::CommissionStep::WaitingForRestart:
        step = QStringLiteral("Restartujte modul");
        // Both places are given because the module still answers at the factory address and speed
        // until its restart, and at the planned address and the line's speed after it.
        ui_->handLabel->setText(QStringLiteral("Modul v ruce: %1 na %2, po restartu na %3")
                                    .arg(ident, Place(plan.factoryAddress, plan.factoryBaudIndex),
                                         Place(event.address, plan.lineBaudIndex)));
        break;
    case config::ops::CommissionStep::Restarted:
        step = QStringLiteral("Modul odpovídá na nové adrese");
        ui_->handLabel->setText(QStringLiteral("Modul v ruce: %1 na %2")
                                    .arg(ident, Place(event.address, plan.lineBaudIndex)));
        break;
    case config::ops::CommissionStep::Checking:
        step = QStringLiteral("Kontroluji modul na adrese %1").arg(event.address);
        break;
    }
    ui_->stepLabel->setText(step);
    // The Commissioner may go straight on to link traffic after this callback, so the label is
    // painted now instead of at the next turn of the event loop.
    ui_->stepLabel->repaint();
}

// Handles messages for up to 10 ms, sleeps 5 ms and looks again, so a Stop clicked meanwhile ends
// the wait within about one such turn. The result is false whenever a stop was asked for, even if
// the time had also run out; with the flag already set it returns at once.
bool CommissionWindow::Wait(std::chrono::milliseconds time) {
    QElapsedTimer timer;
    timer.start();
    while (!stopAsked_ && timer.elapsed() < time.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return !stopAsked_;
}

// Loading is disabled together with Start because replacing plan_ during a run would change it
// under the callbacks. The focus moves to the button that is now enabled, as the one just used no
// longer is.
void CommissionWindow::SetRunning(bool running) {
    ui_->startButton->setEnabled(!running);
    ui_->loadButton->setEnabled(!running);
    ui_->folderEdit->setEnabled(!running);
    ui_->stopButton->setEnabled(running);
    if (running) {
        ui_->stopButton->setFocus();
    } else {
        ui_->startButton->setFocus();
    }
}

void CommissionWindow::Run() {
    // A plan already loaded is used as it stands, without reading the folder field again. When
    // LoadPlan fails here, its message stays in the status panel.
    if ((!plan_ && !LoadPlan()) || Record() == nullptr) {
        return;
    }
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(*Record());
    if (!link) {
        ShowStatus(QString::fromUtf8(kNotConnectedText));
        return;
    }
    config::ops::CommissionLink where;
    where.link = *link;
    where.udpTimeoutMs = Record()->UdpTimeout;
    where.journalPath = journal::UserJournalPath(journal::ProcessEnvironment());
    where.program = "rt417";
    config::ops::Commissioner commissioner(*plan_, where);
    config::ops::CommissionCallbacks callbacks;
    callbacks.told = [this](const config::ops::CommissionEvent& event) { ShowStep(event); };
    callbacks.wait = [this](std::chrono::milliseconds time) { return Wait(time); };
    // The journal names the command line's way to finish a module, which the window's Start
    // does as well.
    const std::string timeout =
        link->kind == data::kLinkLan ? " --timeout " + std::to_string(Record()->UdpTimeout) : "";
    // The link and the timeout are captured by value, while the folder is read from plan_ at the
    // time of the call. For address 5 on a LAN link with a timeout of 500, the text holds
    // "--timeout 500" and ends in "--address 5"; other links get no timeout.
    callbacks.finishingCommand = [this, link, timeout](uint8_t address) {
        return "rt417ctl --link " + config::model::LinkChoiceText(*link) + timeout +
               " commission " + plan_->folder + " --address " + std::to_string(address);
    };
    // The flag survives the previous run, and left set it would make the first Wait return false.
    // It is cleared before the stop button is enabled, so no click of this run is lost.
    stopAsked_ = false;
    SetRunning(true);
    ShowStatus(QStringLiteral(" Prohlížím linku..."));
    ShowSurvey(commissioner.Survey());
    int commissioned = 0;
    QString outcomeText;
    // Each pass handles one module. The loop ends with outcomeText empty when nothing is left, or
    // filled when a module was not commissioned, a stop included.
    while (true) {
        const config::ops::CommissionOutcome outcome =
            commissioner.CommissionOne(std::nullopt, true, callbacks);
        if (outcome.status == config::ops::CommissionStatus::NothingLeft) {
            break;
        }
        if (outcome.status == config::ops::CommissionStatus::Commissioned) {
            ++commissioned;
            ShowSurvey(commissioner.Survey());
            ShowStatus(QStringLiteral(" Modul %1 uveden do provozu.").arg(*outcome.address));
            continue;
        }
        // The leading blank keeps this text from being empty even without a reason, which the
        // isEmpty test below relies on to recognise a finished plan.
        outcomeText = QStringLiteral(" ") + QString::fromStdString(outcome.reason);
        // The module's present place is added only when the outcome knows both it and the planned
        // address, so the user can tell where to find a half-finished module.
        if (outcome.now && outcome.address) {
            outcomeText += QStringLiteral(" Modul je na %1.")
                               .arg(Place(outcome.now->address, outcome.now->baudIndex));
        }
        break;
    }
    // The line is looked at afresh, since the closing figures should show what answers now, also
    // after a stop.
    const std::vector<config::ops::PlannedModule> line = commissioner.Survey();
    ShowSurvey(line);
    std::size_t equal = 0;
    for (const config::ops::PlannedModule& m : line) {
        equal += m.state == config::ops::PlannedState::Equal ? 1 : 0;
    }
    if (outcomeText.isEmpty()) {
        // The first figure counts this run alone, the second every planned address that matches:
        // one module added to two finished ones in a plan of three gives 1, then 3 of 3.
        outcomeText = QStringLiteral(" Hotovo: uvedeno do provozu %1, se svým profilem odpovídá "
                                     "%2 z %3 adres.")
                          .arg(commissioned)
                          .arg(equal)
                          .arg(line.size());
    }
    // The heading follows the last survey and not the way the loop ended, so a run stopped after
    // the last address already matched still reads as complete.
    ui_->stepLabel->setText(equal == line.size() ? QStringLiteral("Linka je uvedena do provozu")
                                                 : QStringLiteral("Uvádění zastaveno"));
    ui_->handLabel->setText(QStringLiteral("Modul v ruce: žádný"));
    SetRunning(false);
    ShowStatus(outcomeText);
}

} // namespace ui::tools
