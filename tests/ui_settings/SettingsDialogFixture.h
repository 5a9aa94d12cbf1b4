/*
 * Gives the settings dialog tests a common base and the helpers that build expected status texts
 * and register requests. SetUp connects a record to a fake module and creates the dialog; a test
 * then calls Show, sets entries, clicks buttons and compares what was recorded. Status texts
 * arrive through a signal, requests are collected by the module, and both pile up until cleared.
 * Show clears the status texts but not the requests or message runs, so a test that goes through
 * several rounds clears those itself.
 */
#pragma once
// A settings dialog shown (non-modal) on a record connected to the fake module, with every
// status text and every message run recorded.

#include "data/ProgramData.h"
#include "links/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"
#include "tests/fixtures/ScriptedDriver.h"
#include "ui/settings/SettingsDialog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// SetUp puts this into the record, and RegisterRequests checks that the requests carry it.
inline constexpr uint8_t kTestModuleAddress = 7;

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The prefix ends with the opening bracket and the percent sign closes it, so 8 gives "... (8 %)".
inline QStringList ProgressTexts(const char* prefix, const std::vector<int>& percents) {
    QStringList texts;
    for (int percent : percents) {
        texts << Utf8(prefix) + QString::number(percent) + QStringLiteral(" %)");
    }
    return texts;
}

inline QStringList ReadProgress(const std::vector<int>& percents) {
    return ProgressTexts(" Probíhá čtení konfigurace z modulu (", percents);
}

inline QStringList WriteProgress(const std::vector<int>& percents) {
    return ProgressTexts(" Probíhá zápis konfigurace do modulu (", percents);
}

// A whole read or write: its progress figures, then the final text.
inline QStringList ReadTexts(const std::vector<int>& percents) {
    return ReadProgress(percents) << Utf8(" Konfigurace přečtena.");
}

inline QStringList WriteTexts(const std::vector<int>& percents) {
    return WriteProgress(percents) << Utf8(" Konfigurace zapsána.");
}

inline const QString kNotConnectedText = Utf8(" Připojení k modulu není inicializováno.");
inline const QString kMismatchText = Utf8(" Chyba zápisu dat.");
// The fixture driver's message text for a code, as a window shows it.
inline QString LinkErrorShown(int code) {
    return Utf8(" chyba č. ") + QString::number(code);
}

// A register request as the fake module saw it: command, then D0-D4.
struct Sent {
    uint8_t command;
    std::array<uint8_t, 5> d;
    bool operator==(const Sent& other) const { return command == other.command && d == other.d; }
};

// GoogleTest calls this to print a mismatch. The casts matter, since a uint8_t would be streamed
// as a character.
inline void PrintTo(const Sent& sent, std::ostream* os) {
    *os << "{" << int(sent.command) << ": " << int(sent.d[0]) << "," << int(sent.d[1]) << ","
        << int(sent.d[2]) << "," << int(sent.d[3]) << "," << int(sent.d[4]) << "}";
}

// The register number is sent twice, in D1 and D2; a write also sends its value twice, in D3 and
// D4.
inline Sent ReadOf(uint8_t reg) {
    return {102, {0, reg, reg, 0, 0}};
}
inline Sent WriteOf(uint8_t reg, uint8_t value) {
    return {103, {0, reg, reg, value, value}};
}

template <typename Dialog> class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        data::SetDefaults(&data);
        data.ModuleAddress = kTestModuleAddress;
        // If this fails, GoogleTest skips the test body, so no test runs on an unconnected record.
        ASSERT_EQ(fixtures::ConnectForTest(toolLink), 0u);
        module.registers.fill(0);
        dialog = std::make_unique<Dialog>();
        QObject::connect(dialog.get(), &ui::settings::SettingsDialog::StatusTextSet,
                         [this](const QString& text) { statuses << text; });
    }

    void TearDown() override {
        // The dialog was given a pointer to the session, so it goes before the session is closed.
        dialog.reset();
        toolLink.Close();
    }

    // Shows the dialog afresh as its opener would, then forgets what showing it set.
    void Show() {
        // Showing a visible dialog again would do nothing, so it is hidden first. Record and link
        // are set before show, which takes over the record's image.
        dialog->hide();
        dialog->SetData(&data);
        dialog->SetLink(&toolLink);
        dialog->show();
        statuses.clear();
    }

    void Click(const char* button) {
        dialog->template findChild<QPushButton*>(button)->click();
        QCoreApplication::processEvents();
    }

    // Clicks and notes, by the number of requests sent before each, when the dialog let pending
    // messages run.
    void ClickWatchingMessageRuns(const char* button) {
        bool watching = true;
        // Context of the timers: a shot still pending when the probe is destroyed is dropped
        // instead of calling into locals that are gone.
        QObject probe;
        std::function<void()> note = [&] {
            if (!watching) {
                return;
            }
            // Several rounds of messages at the same request count are noted once, so each pause
            // gives one entry.
            if (messageRuns.empty() || messageRuns.back() != module.requests.size()) {
                messageRuns.push_back(module.requests.size());
            }
            // The timer re-arms itself and thus fires whenever messages run during the click.
            QTimer::singleShot(0, &probe, note);
        };
        QTimer::singleShot(0, &probe, note);
        dialog->template findChild<QPushButton*>(button)->click();
        // Cleared before the last processEvents, which would otherwise record a run that the
        // dialog did not cause.
        watching = false;
        QCoreApplication::processEvents();
    }

    void SetEdit(const char* name, const QString& text) {
        dialog->template findChild<QLineEdit*>(name)->setText(text);
    }
    QString EditText(const char* name) const {
        return dialog->template findChild<QLineEdit*>(name)->text();
    }

    std::vector<Sent> RegisterRequests() const {
        std::vector<Sent> sent;
        for (const fixtures::SentRequest& request : module.requests) {
            // EXPECT rather than ASSERT, as ASSERT can be used only in functions returning void.
            EXPECT_EQ(request.address, kTestModuleAddress);
            EXPECT_EQ(request.index, 0);
            sent.push_back({request.command, request.d});
        }
        return sent;
    }

    // The order of these members matters: the module is built on the driver and the session on the
    // record, and destruction runs in reverse.
    fixtures::ScriptedDriver driver;
    fixtures::FakeModule module{driver};
    data::TData data;
    links::RecordSession toolLink{data};
    std::unique_ptr<Dialog> dialog;
    QStringList statuses;
    std::vector<size_t> messageRuns;
};
