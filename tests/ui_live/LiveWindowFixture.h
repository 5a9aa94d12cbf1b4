#pragma once
// A live-value window on the scripted driver with a fake module behind it, connected as the
// connection dialog would leave the record.

#include "link/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"
#include "tests/fixtures/ScriptedDriver.h"

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

inline const QString kNotInitialised =
    QString::fromUtf8(" Připojení k modulu není inicializováno.");
// The fixture driver's texts: "v pořádku" for 0, "chyba č. <code>" otherwise.
inline const QString kOkText = QString::fromUtf8(" v pořádku");
inline QString FailureText(int code) {
    return QString::fromUtf8(" chyba č. %1").arg(code);
}

inline QString TextOf(const QWidget& window, const QString& name) {
    const auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Texts of LabelN for N from first on.
inline std::vector<QString> LabelTexts(const QWidget& window, int first, int count) {
    std::vector<QString> texts;
    for (int n = first; n < first + count; ++n) {
        texts.push_back(TextOf(window, QStringLiteral("Label%1").arg(n)));
    }
    return texts;
}

inline QTimer* TimerOf(const QWidget& window) {
    return window.findChild<QTimer*>(QStringLiteral("Timer1"));
}

class LiveWindowTest : public ::testing::Test {
protected:
    static constexpr uint8_t kAddress = 7;

    void SetUp() override {
        data.ModuleAddress = kAddress;
        ASSERT_EQ(ConnectForTest(data), 0u);
    }
    void TearDown() override { LinkDone(data.LinkKind, &data.LinkHandle); }

    // Attaches the record and shows the window, so it takes the module address.
    template <typename Window> void Open(Window& window) {
        window.SetData(&data);
        window.show();
    }

    ScriptedDriver driver;
    FakeModule module{driver};
    TData data;
};
