#pragma once
// A live-value window on the scripted driver with a fake module behind it, connected as the
// connection dialog would leave the record.

#include "links/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"
#include "tests/fixtures/ScriptedDriver.h"
#include "tests/support/WindowText.h"

#include <QString>

#include <gtest/gtest.h>

inline const QString kNotInitialised =
    QString::fromUtf8(" Připojení k modulu není inicializováno.");
// The fixture driver's texts: "v pořádku" for 0, "chyba č. <code>" otherwise.
inline const QString kOkText = QString::fromUtf8(" v pořádku");
inline QString FailureText(int code) {
    return QString::fromUtf8(" chyba č. %1").arg(code);
}

class LiveWindowTest : public ::testing::Test {
public:
    static constexpr uint8_t kAddress = 7;

    void SetUp() override {
        data.ModuleAddress = kAddress;
        ASSERT_EQ(fixtures::ConnectForTest(toolLink), 0u);
    }
    void TearDown() override { toolLink.Close(); }

    fixtures::ScriptedDriver driver;
    fixtures::FakeModule module{driver};
    data::TData data;
    links::RecordSession toolLink{data};
};
