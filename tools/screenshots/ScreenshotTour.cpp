#include "tools/screenshots/ScreenshotTour.h"

#include "app/Hlavni.h"
#include "link/LinkBinding.h"
#include "tools/screenshots/EventWait.h"
#include "tools/screenshots/ModalRun.h"
#include "tools/screenshots/ShotFile.h"
#include "ui/connection/Pripojeni.h"
#include "ui/live/OkamDIN.h"
#include "ui/live/OkamDOUT.h"
#include "ui/live/OkamFrek.h"
#include "ui/live/StatReg.h"
#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"
#include "ui/tools/FrequencyTrendWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;

namespace {

// The only address a LAN link may be opened to from here.
const QString kLoopback = QStringLiteral("127.0.0.1");
// Time for a repaint to reach the screen.
constexpr auto kSettle = 150ms;
// Enough for several polls of every live window (100 ms and 500 ms intervals).
constexpr auto kPolling = 1600ms;
// A trace that reads as one in the trend's shortest span.
constexpr auto kTrendPolling = 10s;

QPushButton* Button(QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Presses a button as the user would; false when the window has no such button.
bool Press(QWidget& window, const char* name) {
    QPushButton* button = Button(window, name);
    if (button == nullptr) {
        return false;
    }
    button->click();
    LetRun(kSettle);
    return true;
}

QString NoButton(const char* name) {
    return QStringLiteral("no button %1").arg(QString::fromLatin1(name));
}

} // namespace

ScreenshotTour::ScreenshotTour(TForm1& mainWindow, QDir folder)
    : mainWindow_(mainWindow), folder_(std::move(folder)) {}

QStringList ScreenshotTour::Run() {
    if (!ShowMainWindow()) {
        Note("Hlavni", QStringLiteral("the main window did not appear on the screen"));
        return failures_;
    }
    Visit<TForm2>("Pipojen1", "Pripojeni", [this](TForm2& f) { return Connect(f); });
    ShootMainWindow();
    ShootMenu("Nastaven1", "Hlavni-Nastaveni");
    ShootMenu("Okamithodnoty1", "Hlavni-OkamziteHodnoty");
    ShootMenu("Nastroje1", "Hlavni-Nastroje");

    const auto read = [this](SettingsDialog& f) { return ReadSettings(f); };
    Visit<TForm12>("AdresaRychlost1", "NastavAdr", read);
    Visit<TForm14>("NastavDIO1", "NastavDIO", read);
    Visit<TForm4>("Kalibracevstup1", "NastavFrek", read);

    const auto poll = [this](TLiveForm& f) { return Poll(f); };
    Visit<TForm3>("OkamAIN2", "OkamFrek", poll);
    Visit<TForm11>("OkamDIN2", "OkamDIN", poll);
    Visit<TForm9>("OkamDOUT1", "OkamDOUT", [this](TForm9& f) { return WriteOutputs(f); });
    Visit<TForm15>("Statusregistr1", "StatReg", poll);
    Visit<ui::tools::FrequencyTrendWindow>(
        "PrubehFrekvence1", "PrubehFrekvence",
        [this](ui::tools::FrequencyTrendWindow& f) { return Trace(f); });

    CloseMainWindow();
    return failures_;
}

template <class Form>
void ScreenshotTour::Visit(const char* actionName, const char* unit,
                           std::function<QString(Form&)> check) {
    const QString failure =
        RunModal<Form>(mainWindow_, QString::fromLatin1(actionName), [&](Form& form) -> QString {
            LetRun(kSettle);
            QString outcome = check(form);
            const QString shot = SaveShot(form, folder_, QString::fromLatin1(unit));
            if (!shot.isEmpty()) {
                outcome += (outcome.isEmpty() ? QString() : QStringLiteral("; ")) + shot;
            }
            return outcome;
        });
    Note(unit, failure);
}

void ScreenshotTour::Note(const char* unit, const QString& failure) {
    if (!failure.isEmpty()) {
        failures_ << QStringLiteral("%1: %2").arg(QString::fromLatin1(unit), failure);
    }
}

bool ScreenshotTour::ShowMainWindow() {
    mainWindow_.show();
    const bool exposed = WaitUntil(
        [this] { return mainWindow_.windowHandle() && mainWindow_.windowHandle()->isExposed(); },
        kWindowOpenLimit);
    LetRun(kSettle);
    return exposed;
}

void ScreenshotTour::ShootMainWindow() {
    // The status bar lays its panels out anew for the module's texts once messages run, as they
    // do in the tool between the connection dialog and anything the user sees next.
    LetRun(kSettle);
    const TData* data = mainWindow_.Data();
    if (data == nullptr || !data->Connected || data->ModuleIdent.empty()) {
        Note("Hlavni", QStringLiteral("no module connected; the status bar reads \"%1\"")
                           .arg(mainWindow_.StatusText(0)));
    }
    Note("Hlavni", SaveShot(mainWindow_, folder_, QStringLiteral("Hlavni")));
}

// A drop-down menu is a window of its own, so the picture is taken from the screen: the main
// window with the menu open over it.
void ScreenshotTour::ShootMenu(const char* menuName, const char* fileName) {
    auto* menu = mainWindow_.findChild<QMenu*>(QString::fromLatin1(menuName));
    if (menu == nullptr) {
        Note(fileName, QStringLiteral("the main window has no menu %1").arg(menuName));
        return;
    }
    mainWindow_.menuBar()->setActiveAction(menu->menuAction());
    if (!WaitUntil([menu] { return menu->isVisible(); }, kWindowOpenLimit)) {
        Note(fileName, QStringLiteral("the menu did not open"));
        return;
    }
    LetRun(kSettle);
    const QRect area = mainWindow_.frameGeometry().united(menu->geometry());
    const QPixmap picture =
        mainWindow_.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    Note(fileName, SavePicture(picture, folder_, QString::fromLatin1(fileName)));
    menu->close();
    LetRun(kSettle);
}

void ScreenshotTour::CloseMainWindow() {
    QAction* quit = mainWindow_.findChild<QAction*>(QStringLiteral("Konec2"));
    if (quit != nullptr) {
        quit->trigger();
    } else {
        mainWindow_.close();
    }
    WaitUntil([this] { return !mainWindow_.isVisible(); }, kWindowOpenLimit);
}

QString ScreenshotTour::Connect(TForm2& dialog) {
    // The dialog shows what the settings file holds; a LAN link is only ever opened to this
    // machine, so anything else stops here with nothing sent.
    auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    if (kind == nullptr || address == nullptr || kind->currentIndex() != kLinkLan ||
        address->text() != kLoopback) {
        return QStringLiteral("the dialog does not show the LAN converter at %1; nothing sent")
            .arg(kLoopback);
    }
    if (!Press(dialog, "Button1")) {
        return NoButton("Button1");
    }
    const QString success = QString::fromUtf8("Připojení úspěšně inicializováno.");
    if (!dialog.StatusText().startsWith(success)) {
        return QStringLiteral("status \"%1\"").arg(dialog.StatusText());
    }
    return {};
}

QString ScreenshotTour::ReadSettings(SettingsDialog& dialog) {
    if (!Press(dialog, "Button2")) {
        return NoButton("Button2");
    }
    return ExpectStatus(dialog.StatusText(), QString::fromUtf8(" Konfigurace přečtena."));
}

QString ScreenshotTour::Poll(TLiveForm& window) {
    LetRun(kPolling);
    const TData* data = mainWindow_.Data();
    if (data == nullptr || !data->Connected) {
        // No link is bound, so there is no text for success to compare with.
        return QStringLiteral("status \"%1\"").arg(window.StatusText());
    }
    return ExpectStatus(window.StatusText(),
                        QLatin1Char(' ') + QString::fromStdString(MessageText(data->LinkKind, 0)));
}

QString ScreenshotTour::Trace(TLiveForm& window) {
    // The fastest interval and the shortest span.
    for (const char* name : {"ComboBox1", "ComboBox2"}) {
        auto* box = window.findChild<QComboBox*>(QString::fromLatin1(name));
        if (box == nullptr) {
            return QStringLiteral("no drop-down list %1").arg(QString::fromLatin1(name));
        }
        box->setCurrentIndex(0);
    }
    LetRun(kTrendPolling);
    return Poll(window);
}

QString ScreenshotTour::WriteOutputs(TLiveForm& window) {
    for (const char* name : {"CheckBox1", "CheckBox3", "CheckBox8"}) {
        auto* box = window.findChild<QCheckBox*>(QString::fromLatin1(name));
        if (box == nullptr) {
            return QStringLiteral("no check box %1").arg(QString::fromLatin1(name));
        }
        box->setChecked(true);
    }
    if (!Press(window, "Button1")) {
        return NoButton("Button1");
    }
    return ExpectStatus(window.StatusText(), QString::fromUtf8(" Data zapsána"));
}

QString ScreenshotTour::ExpectStatus(const QString& seen, const QString& expected) const {
    if (seen == expected) {
        return {};
    }
    return QStringLiteral("status \"%1\", expected \"%2\"").arg(seen, expected);
}
