// Peak resident memory of the tool with every window opened once. The main window is shown,
// then each of the eight windows its menu opens is made as the menu makes it (owned by the main
// window, given the record), shown, does its work once, is closed and destroyed: the connection
// dialog opens the LAN link to a simulated module on 127.0.0.1 through the real LKN1418 driver,
// the settings dialogs read the module, the polling windows poll, the outputs window writes.
// The figure is this process's ru_maxrss, which holds the simulator's thread as well.
//
// Usage: rt417_memory_bench

#include "app/Hlavni.h"
#include "bench/Figure.h"
#include "bench/LoopbackRecord.h"
#include "data/SettingsFile.h"
#include "links/LinkBinding.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"
#include "ui/connection/Pripojeni.h"
#include "ui/live/OkamDIN.h"
#include "ui/live/OkamDOUT.h"
#include "ui/live/OkamFrek.h"
#include "ui/live/StatReg.h"
#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtCore/qtestsupport_core.h>
#include <QtWidgets/qtestsupport_widgets.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Longest wait for a window to appear or for a polling window's first poll (the slowest polls
// 500 ms after it is shown).
constexpr int kWaitLimitMs = 5000;

double PeakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; // ru_maxrss is in KiB
}

bool Press(QWidget& window, const char* buttonName) {
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(buttonName));
    if (button == nullptr) {
        return false;
    }
    button->click();
    return true;
}

QString Expect(const QString& status, const QString& expected) {
    return status == expected ? QString() : QStringLiteral("status \"%1\"").arg(status);
}

class WindowTour {
public:
    explicit WindowTour(app::TForm1& mainWindow) : mainWindow_(mainWindow) {}

    // Each window in the order of the menu; true when every one did its work.
    bool Run() {
        Visit<ui::connection::TForm2>("connection dialog",
                                      [this](ui::connection::TForm2& f) { return Connect(f); });
        const auto read = [](ui::settings::SettingsDialog& f) { return ReadSettings(f); };
        Visit<ui::settings::TForm12>("address and baud-rate dialog", read);
        Visit<ui::settings::TForm14>("digital I/O settings dialog", read);
        Visit<ui::settings::TForm4>("frequency input settings dialog", read);
        const auto poll = [this](ui::live::TLiveForm& f) { return PollOnce(f); };
        Visit<ui::live::TForm3>("frequency input window", poll);
        Visit<ui::live::TForm11>("digital inputs window", poll);
        Visit<ui::live::TForm9>("digital outputs window",
                                [](ui::live::TForm9& f) { return WriteOutputs(f); });
        Visit<ui::live::TForm15>("status register window", poll);
        return allDone_;
    }

private:
    template <class Form> void Visit(const char* what, const std::function<QString(Form&)>& work) {
        QString failure;
        {
            const auto form = std::make_unique<Form>(&mainWindow_);
            form->SetData(mainWindow_.Data());
            form->SetLink(mainWindow_.Link());
            form->show();
            failure = QTest::qWaitForWindowExposed(form.get(), kWaitLimitMs)
                          ? work(*form)
                          : QStringLiteral("not shown");
            form->close();
        }
        allDone_ = allDone_ && failure.isEmpty();
        std::printf("  %-34s %s   peak so far %.1f MB\n", what,
                    failure.isEmpty() ? "done" : qPrintable(failure), PeakResidentMegabytes());
    }

    QString Connect(ui::connection::TForm2& dialog) {
        // Only ever a LAN link to this machine: anything else stops here with nothing sent.
        auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
        auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"));
        if (kind == nullptr || address == nullptr || kind->currentIndex() != data::kLinkLan ||
            address->text() != QStringLiteral("127.0.0.1")) {
            return QStringLiteral("the dialog does not show the LAN link to 127.0.0.1");
        }
        if (!Press(dialog, "Button1")) {
            return QStringLiteral("no Button1");
        }
        return mainWindow_.Data()->Connected
                   ? QString()
                   : QStringLiteral("status \"%1\"").arg(dialog.StatusText());
    }

    static QString ReadSettings(ui::settings::SettingsDialog& dialog) {
        if (!Press(dialog, "Button2")) {
            return QStringLiteral("no Button2");
        }
        return Expect(dialog.StatusText(), QString::fromUtf8(" Konfigurace přečtena."));
    }

    QString PollOnce(ui::live::TLiveForm& window) {
        if (!QTest::qWaitFor([&window] { return !window.StatusText().isEmpty(); }, kWaitLimitMs)) {
            return QStringLiteral("no poll");
        }
        const data::TData& data = *mainWindow_.Data();
        return Expect(window.StatusText(),
                      QLatin1Char(' ') +
                          QString::fromStdString(links::MessageText(data.LinkKind, 0)));
    }

    static QString WriteOutputs(ui::live::TForm9& window) {
        if (!Press(window, "Button1")) {
            return QStringLiteral("no Button1");
        }
        return Expect(window.StatusText(), QString::fromUtf8(" Data zapsána"));
    }

    app::TForm1& mainWindow_;
    bool allDone_ = true;
};

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fixtures::RunningSimulator module;
    if (!module.Ok()) {
        std::fprintf(stderr, "the simulator did not start: %s\n", module.Error().c_str());
        return 1;
    }
    links::LinkSetLibraryDirectory(RT417_BIN_DIR);
    const testsupport::ScratchDirectory scratch;

    QApplication application(argc, argv);
    app::TForm1 mainWindow(scratch.PathOf(data::kSettingsFileName),
                           [] { return std::make_unique<data::TData>(); });
    bench::PointAtLoopback(*mainWindow.Data(), module.Port());
    mainWindow.show();
    if (!QTest::qWaitForWindowExposed(&mainWindow, kWaitLimitMs)) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    std::printf("platform %s; main window shown, peak so far %.1f MB\n",
                qPrintable(QGuiApplication::platformName()), PeakResidentMegabytes());
    const bool allDone = WindowTour(mainWindow).Run();
    mainWindow.close();

    const double peak = PeakResidentMegabytes();
    std::printf("peak resident memory (ru_maxrss): %.1f MB (10^6 bytes)\n", peak);
    if (!allDone) {
        std::fprintf(stderr, "not every window did its work: no figure\n");
        return 1;
    }
    bench::PrintFigure("memory_peak_rss_mb", peak, "MB");
    return 0;
}
