/*
 * Holds what the soak cycles share: a simulator that spoils answers, the program's record and
 * link, the watchdog, the random source and the tally. The constructor points the record at the
 * simulator's local port, and Connect then opens the link through the real connection dialog; the
 * other cycles need that link. Judge sorts the status left by an operation into success, a
 * driver's failure or something unexpected, and Mismatch records a result that contradicts the
 * module. Both report to the tally as well as to the test framework, so a run continues after an
 * error and still ends with full counts.
 */
#include "tests/soak/SoakSession.h"

#include "drivers/core/DriverCodes.h"
#include "links/LinkBinding.h"
#include "ui/connection/Pripojeni.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

// Limits that only a hang reaches: the longest operation, a complete write of the frequency
// dialog, takes 52 quick transactions and at most one time-out.
constexpr milliseconds kRunLimit{240000};
constexpr milliseconds kOperationLimit{10000};

const std::string kConnectOperation = "TForm2 Button1Click";

fixtures::RunningSimulator::Options FaultyModule() {
    fixtures::RunningSimulator::Options options;
    // Five kinds of fault at one percent each spoil about 5 % of the answers.
    const sim::FaultRate onePercent{0.01, 0};
    options.faults.drop = onePercent;
    options.faults.late = onePercent;
    options.faults.badCrc = onePercent;
    options.faults.wrongSequence = onePercent;
    options.faults.wrongAddress = onePercent;
    // Late answers land inside the next transaction's wait, where they must be refused.
    options.faults.lateMilliseconds = 30;
    // A fixed seed makes the simulator's random choice of faults start the same way in each run.
    options.faults.seed = 417;
    return options;
}

// "RT417SIMxxxx" is shown as the first eight characters, " v." and the last four.
std::string ExpectedIdentification() {
    const std::string raw = sim::kIdentification;
    return raw.substr(0, 8) + " v." + raw.substr(8, 4);
}

void SetEdit(QWidget& form, const char* name, const QString& text) {
    form.findChild<QLineEdit*>(name)->setText(text);
}

} // namespace

SoakSession::SoakSession() : module_(FaultyModule()), watchdog_(kRunLimit, kOperationLimit) {
    links::LinkSetLibraryDirectory(RT417_BIN_DIR);
    // The defaults must come first, as they would overwrite the address and port set below.
    data::SetDefaults(&data_);
    // The record's default address is a private one: nothing may ever be sent there.
    data_.IpAddress = "127.0.0.1";
    data_.UdpPort = module_.Port();
    data_.UdpTimeout = kUdpTimeoutMs;
    data_.LinkKind = data::kLinkLan;
    // Judge accepts a failure only if its text is in this set, gathered from codes 1 to 99; a code
    // outside that range would count as unexpected.
    for (uint32_t code = 1; code < 100; ++code) {
        driverTexts_.insert(QString::fromUtf8(drivers::DriverCodeText(code)));
    }
}

SoakSession::~SoakSession() {
    // The link closes before the library directory is reset, and while the simulator still runs,
    // because members are destroyed after this body.
    link_.Close();
    links::LinkSetLibraryDirectory("");
}

bool SoakSession::Connect(int attempts) {
    ui::connection::TForm2 form;
    form.SetData(&data_);
    form.SetLink(&link_);
    form.show();
    // The constant serves as the position in the combo box, so the box's entries must keep the
    // order of the link kinds.
    form.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(data::kLinkLan);
    SetEdit(form, "Edit2", QStringLiteral("127.0.0.1"));
    SetEdit(form, "Edit3", QString::number(module_.Port()));
    SetEdit(form, "Edit4", QString::number(kUdpTimeoutMs));
    SetEdit(form, "Edit1", QStringLiteral("1")); // the simulator's factory address
    const QString connectedPrefix =
        QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ");
    const std::string identification = ExpectedIdentification();

    for (int attempt = 0; attempt < attempts; ++attempt) {
        {
            const Watchdog::Operation watched(watchdog_, kConnectOperation);
            form.findChild<QPushButton*>("Button1")->click();
        }
        const QString status = form.StatusText();
        // A completed connection whose identification came out wrong took a spoilt answer.
        if (status.startsWith(connectedPrefix) &&
            status != connectedPrefix + QString::fromStdString(identification)) {
            Mismatch(kConnectOperation, "identification shown as " + status.toStdString());
            // This uses up an attempt and passes Judge by, so the case is counted as a mismatch
            // and not as an unexpected status too.
            continue;
        }
        // The connection dialog shows a driver's text without anything before it, hence the empty
        // failure prefix.
        if (Judge(kConnectOperation, status,
                  connectedPrefix + QString::fromStdString(identification), QString())) {
            // The success text alone is not enough: the record and the link, which the other
            // windows go by, must agree with it.
            if (data_.ModuleIdent != identification || !link_.UsableTarget()) {
                Mismatch(kConnectOperation, "record after success: ident " + data_.ModuleIdent);
            }
            return true;
        }
        if (data_.Connected) {
            Mismatch(kConnectOperation, "a failed attempt left the record connected");
        }
    }
    return false;
}

bool SoakSession::Judge(const std::string& operation, const QString& status,
                        const QString& successText, const QString& failurePrefix) {
    // The success text must match as a whole. For a failure the prefix is cut off first, so with a
    // prefix of one space the rest is looked up without it.
    if (status == successText) {
        tally_.Success(operation);
        return true;
    }
    if (status.startsWith(failurePrefix) &&
        driverTexts_.count(status.mid(failurePrefix.size())) != 0) {
        tally_.Failure(operation, status.mid(failurePrefix.size()).toStdString());
        return false;
    }
    tally_.Unexpected(operation);
    ADD_FAILURE() << operation << " left \"" << status.toStdString() << "\": neither \""
                  << successText.toStdString() << "\" nor a driver's text";
    // An unexpected status returns false like a failure, so callers do not go on to compare
    // values.
    return false;
}

void SoakSession::Mismatch(const std::string& operation, const std::string& detail) {
    tally_.Mismatch(operation);
    // ADD_FAILURE marks the test as failed without leaving the function, so the remaining rounds
    // still run.
    ADD_FAILURE() << operation << ": " << detail;
}

QString SoakSession::OkText() {
    // The live windows put a space before the text, and the comparison in Judge is exact.
    return QStringLiteral(" ") + QString::fromUtf8(drivers::DriverCodeText(drivers::kOk));
}

std::set<std::string> SoakSession::FaultTexts() {
    // These have no leading space, because Judge removes the prefix before it stores a failure's
    // text.
    return {drivers::DriverCodeText(drivers::kNoAnswer),
            drivers::DriverCodeText(drivers::kBrokenAnswer)};
}
