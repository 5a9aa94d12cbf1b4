/*
 * Opens the tool's windows one by one through the main window's menu and gathers what went wrong
 * in failures_. Visit hands a menu command to RunModal together with a check, which drives the
 * window and returns an empty text for success; the picture is taken while the window is still
 * open, and Note keeps the texts that are not empty. The order matters: the connection comes first
 * because later checks talk to the module, and SaveProfile fills saved_ and changed_, on which the
 * comparisons and WriteChanges depend. A failed check does not end the tour; only a main window
 * that never appears does.
 */
#include "tools/screenshots/ScreenshotTour.h"

#include "app/Hlavni.h"
#include "config/ops/GroupTransfer.h"
#include "links/LinkBinding.h"
#include "links/RecordSession.h"
#include "platform/WholeFile.h"
#include "tools/screenshots/EventWait.h"
#include "tools/screenshots/FileAnswer.h"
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
#include "ui/tools/ModuleScanDialog.h"
#include "ui/tools/ProfileWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>

#include <chrono>
#include <string_view>
#include <utility>

namespace screenshots {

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
// A profile window reads or compares the module's 17 settings within this.
constexpr auto kProfileLimit = 20s;
// The addresses scanned: the simulator's modules of scripts/screenshots sit among them.
constexpr int kScanLastAddress = 15;
constexpr int kScanTimeoutMs = 20;

// What the tour changes in the saved profile: the converted value's divisor, and DOUT0 and DOUT1
// as comparators with limits inside the simulator's converted value (2500-7500 with K2 = 10),
// and an address, which the write window keeps.
const std::pair<const char*, uint32_t> kProfileChanges[] = {
    {"k2", 10},
    {"dout0_function", 1},
    {"dout0_activation", 6000},
    {"dout0_deactivation", 5500},
    {"dout1_function", 1},
    {"dout1_activation", 3000},
    {"dout1_deactivation", 3600},
    {"address", 12},
};

// Searches the whole tree below the window by object name, not by caption, so a translated caption
// does no harm. The result is null when the name is absent or belongs to another class.
QPushButton* Button(QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Presses a button as the user would; false when the window has no such button.
bool Press(QWidget& window, const char* name) {
    QPushButton* button = Button(window, name);
    if (button == nullptr) {
        return false;
    }
    // The click's handlers run before click() returns. A disabled button ignores the click, yet
    // Press still returns true, so callers must judge success by the window's status or results
    // and not by this return value.
    button->click();
    LetRun(kSettle);
    return true;
}

QString NoButton(const char* name) {
    return QStringLiteral("no button %1").arg(QString::fromLatin1(name));
}

} // namespace

// The profile path is built from the member folder_, since the parameter has been moved from by
// then. This relies on folder_ being declared before profilePath_ in the class, because members
// are initialised in the order of their declaration.
ScreenshotTour::ScreenshotTour(app::TForm1& mainWindow, QDir folder)
    : mainWindow_(mainWindow), folder_(std::move(folder)),
      profilePath_(folder_.filePath(QStringLiteral("rt417-screenshots.rt417"))) {}

QStringList ScreenshotTour::Run() {
    if (!ShowMainWindow()) {
        Note("Hlavni", QStringLiteral("the main window did not appear on the screen"));
        return failures_;
    }
    Visit<ui::connection::TForm2>("Pipojen1", "Pripojeni",
                                  [this](ui::connection::TForm2& f) { return Connect(f); });
    ShootMainWindow();
    ShootMenu("Nastaven1", "Hlavni-Nastaveni");
    ShootMenu("Okamithodnoty1", "Hlavni-OkamziteHodnoty");
    ShootMenu("Nastroje1", "Hlavni-Nastroje");

    // One lambda on the base class serves all three dialogs: a std::function taking a TForm12&
    // accepts it because that reference converts to SettingsDialog&. The lambda poll below works
    // the same way for the live windows.
    const auto read = [this](ui::settings::SettingsDialog& f) { return ReadSettings(f); };
    Visit<ui::settings::TForm12>("AdresaRychlost1", "NastavAdr", read);
    Visit<ui::settings::TForm14>("NastavDIO1", "NastavDIO", read);
    Visit<ui::settings::TForm4>("Kalibracevstup1", "NastavFrek", read);

    const auto poll = [this](ui::live::TLiveForm& f) { return Poll(f); };
    Visit<ui::live::TForm3>("OkamAIN2", "OkamFrek", poll);
    Visit<ui::live::TForm11>("OkamDIN2", "OkamDIN", poll);
    Visit<ui::live::TForm9>("OkamDOUT1", "OkamDOUT",
                            [this](ui::live::TForm9& f) { return WriteOutputs(f); });
    Visit<ui::live::TForm15>("Statusregistr1", "StatReg", poll);

    using ui::tools::ProfileWindow;
    Visit<ui::tools::ModuleScanDialog>("HledatModuly1", "HledatModuly",
                                       [this](ui::tools::ModuleScanDialog& f) { return Scan(f); });
    {
        // The chooser is in force for this block only. All three profile windows get the same
        // path, so the file that the first one saves is the one that the other two compare with
        // the module.
        const FileAnswer answer(profilePath_);
        Visit<ProfileWindow>("UlozitKonfiguraci1", "UlozitKonfiguraci",
                             [this](ProfileWindow& f) { return SaveProfile(f); });
        // SaveProfile sets changed_ as its last step, so an empty value means that the file was
        // not saved, read back or rewritten. The comparisons would then have no differences to
        // wait for and are left out.
        if (changed_) {
            const auto compare = [this](ProfileWindow& f) { return CompareProfile(f); };
            Visit<ProfileWindow>("PorovnatKonfiguraci1", "PorovnatKonfiguraci", compare);
            Visit<ProfileWindow>("ZapsatKonfiguraci1", "ZapsatKonfiguraci", compare);
        }
    }
    // Has to come before the trend window opens, so that the limits are in the module when the
    // trace is drawn. The matching call with true runs even when Trace fails, because Visit notes
    // a failure and returns normally.
    WriteChanges(false);
    Visit<ui::tools::FrequencyTrendWindow>(
        "PrubehFrekvence1", "PrubehFrekvence",
        [this](ui::tools::FrequencyTrendWindow& f) { return Trace(f); });
    WriteChanges(true);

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
            // The picture is taken even when the check failed, so that it shows the state that
            // went wrong. It must happen inside this callback, as RunModal closes the form right
            // after it. Two failures end up in one line, joined by "; ".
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
    // windowHandle() is null until the native window exists, hence the test before isExposed().
    // Being visible would not be enough here: ShootMenu copies pixels from the screen, which needs
    // a window that is really shown there.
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
    // A missing connection is noted, but the picture is still taken, so this step can add two
    // lines for Hlavni: one for the connection and one for the file.
    const data::TData* data = mainWindow_.Data();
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
    // Opens the drop-down as a click on the menu bar would, without a nested event loop, so the
    // code below goes on running while the menu is open.
    mainWindow_.menuBar()->setActiveAction(menu->menuAction());
    if (!WaitUntil([menu] { return menu->isVisible(); }, kWindowOpenLimit)) {
        Note(fileName, QStringLiteral("the menu did not open"));
        return;
    }
    LetRun(kSettle);
    // A menu may reach beyond the window, so the picture covers the rectangle around both. For
    // instance, a frame 800x600 at (100,100) and a menu 200x600 at (150,150) give an area 800x650
    // at (100,100). Window id 0 in the grab means the desktop, so whatever else lies over this
    // area is in the picture too.
    const QRect area = mainWindow_.frameGeometry().united(menu->geometry());
    const QPixmap picture =
        mainWindow_.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // Uses SavePicture and not SaveShot, so a menu picture gets no line in the picture list.
    Note(fileName, SavePicture(picture, folder_, QString::fromLatin1(fileName)));
    // The menu has to be gone from the screen before the next step, or it would still cover the
    // main window in the next menu's picture.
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
    // The result is not used: a main window that is still visible after the limit is not counted
    // as a failure.
    WaitUntil([this] { return !mainWindow_.isVisible(); }, kWindowOpenLimit);
}

QString ScreenshotTour::Connect(ui::connection::TForm2& dialog) {
    // The dialog shows what the settings file holds; a LAN link is only ever opened to this
    // machine, so anything else stops here with nothing sent.
    auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* address = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    // The index of the selected row is compared with a link kind, so the list's rows must keep the
    // order of those constants. The null tests stand first because the later operands use both
    // pointers.
    if (kind == nullptr || address == nullptr || kind->currentIndex() != data::kLinkLan ||
        address->text() != kLoopback) {
        return QStringLiteral("the dialog does not show the LAN converter at %1; nothing sent")
            .arg(kLoopback);
    }
    if (!Press(dialog, "Button1")) {
        return NoButton("Button1");
    }
    const QString success = QString::fromUtf8("Připojení úspěšně inicializováno.");
    // Only the beginning is compared, so the dialog may add details after the sentence. Unlike the
    // texts expected from the other windows, this one has no leading space.
    if (!dialog.StatusText().startsWith(success)) {
        return QStringLiteral("status \"%1\"").arg(dialog.StatusText());
    }
    return {};
}

QString ScreenshotTour::ReadSettings(ui::settings::SettingsDialog& dialog) {
    if (!Press(dialog, "Button2")) {
        return NoButton("Button2");
    }
    return ExpectStatus(dialog.StatusText(), QString::fromUtf8(" Konfigurace přečtena."));
}

QString ScreenshotTour::Poll(ui::live::TLiveForm& window) {
    LetRun(kPolling);
    const data::TData* data = mainWindow_.Data();
    if (data == nullptr || !data->Connected) {
        // No link is bound, so there is no text for success to compare with.
        return QStringLiteral("status \"%1\"").arg(window.StatusText());
    }
    // The success text is the message for code 0 of the link kind in use, preceded by one space.
    // The match is exact, so a window that shows any other message after polling fails.
    return ExpectStatus(window.StatusText(),
                        QLatin1Char(' ') +
                            QString::fromStdString(links::MessageText(data->LinkKind, 0)));
}

QString ScreenshotTour::Trace(ui::live::TLiveForm& window) {
    // The fastest interval and the shortest span.
    for (const char* name : {"intervalBox", "spanBox"}) {
        auto* box = window.findChild<QComboBox*>(QString::fromLatin1(name));
        if (box == nullptr) {
            return QStringLiteral("no drop-down list %1").arg(QString::fromLatin1(name));
        }
        box->setCurrentIndex(0);
    }
    // Poll adds its own wait, so the trace has gathered for about 11.6 s (10 s + 1.6 s) when the
    // status is compared and the picture is taken.
    LetRun(kTrendPolling);
    return Poll(window);
}

QString ScreenshotTour::WriteOutputs(ui::live::TLiveForm& window) {
    for (const char* name : {"CheckBox1", "CheckBox3", "CheckBox8"}) {
        auto* box = window.findChild<QCheckBox*>(QString::fromLatin1(name));
        if (box == nullptr) {
            return QStringLiteral("no check box %1").arg(QString::fromLatin1(name));
        }
        // Sets the box rather than toggling it, so one that is already checked stays so. Boxes not
        // named here keep their state and are written as they stand.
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

QString ScreenshotTour::Scan(ui::tools::ModuleScanDialog& dialog) {
    auto* first = dialog.findChild<QSpinBox*>(QStringLiteral("firstAddress"));
    auto* last = dialog.findChild<QSpinBox*>(QStringLiteral("lastAddress"));
    auto* timeout = dialog.findChild<QSpinBox*>(QStringLiteral("timeout"));
    if (first == nullptr || last == nullptr || timeout == nullptr) {
        return QStringLiteral("no address range or time-out");
    }
    first->setValue(0);
    last->setValue(kScanLastAddress);
    timeout->setValue(kScanTimeoutMs);
    if (!Press(dialog, "scanButton")) {
        return NoButton("scanButton");
    }
    // Read straight after Press with no further wait, so the scan has to be finished by the time
    // the click and the short settling time are over.
    if (dialog.Found().size() < 2) {
        return QStringLiteral("status \"%1\"; scripts/screenshots puts two modules at 0-%2")
            .arg(dialog.StatusText())
            .arg(kScanLastAddress);
    }
    // The row a user would pick next.
    if (auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("foundTable"))) {
        // Rows count from 0, so this is the second module found; the test above makes sure that
        // there are at least two. A missing table is not a failure, since the selection only
        // serves the picture.
        table->selectRow(1);
    }
    LetRun(kSettle);
    return {};
}

QString ScreenshotTour::SaveProfile(ui::tools::ProfileWindow& window) {
    const QString saved = QString::fromUtf8(" Konfigurace uložena do souboru %1.")
                              .arg(QFileInfo(profilePath_).fileName());
    // The result of the wait is dropped on purpose: ExpectStatus compares once more and, after a
    // time-out, puts the text actually seen into the failure.
    WaitUntil([&] { return window.StatusText() == saved; }, kProfileLimit);
    if (const QString failure = ExpectStatus(window.StatusText(), saved); !failure.isEmpty()) {
        return failure;
    }
    std::string error;
    saved_ = config::model::ReadProfileFile(profilePath_.toStdString(), error);
    if (!saved_) {
        return QString::fromStdString(error);
    }
    // Works on a copy, so saved_ keeps the module's own values for the way back.
    config::model::ProfileValues values = *saved_;
    for (const auto& [name, value] : kProfileChanges) {
        // ProfileValues runs parallel to Settings(), so a setting's distance from the first one is
        // its index: the third setting gives 2. Each name in kProfileChanges must therefore exist
        // in Settings().
        values[static_cast<std::size_t>(config::model::FindSetting(name) -
                                        config::model::Settings().data())] = value;
    }
    if (!platform::ReplaceWholeFile(
            profilePath_.toStdString(),
            config::model::ProfileText(values, "changed by rt417-screenshots"), nullptr)) {
        return QStringLiteral("cannot write %1").arg(profilePath_);
    }
    changed_ = values;
    return {};
}

QString ScreenshotTour::CompareProfile(ui::tools::ProfileWindow& window) {
    const QString differs = QString::fromUtf8(" Konfigurace přečtena, od souboru se liší");
    WaitUntil([&] { return window.StatusText().startsWith(differs); }, kProfileLimit);
    if (!window.StatusText().startsWith(differs)) {
        return QStringLiteral("status \"%1\"").arg(window.StatusText());
    }
    return {};
}

void ScreenshotTour::WriteChanges(bool back) {
    const links::RecordSession* link = mainWindow_.Link();
    const std::optional<links::LinkTarget> target = link ? link->UsableTarget() : std::nullopt;
    // Leaves without a note when there is nothing to write or no usable link. If SaveProfile
    // failed after reading the file, saved_ is set but changed_ is not, so neither direction
    // writes anything.
    if (!saved_ || !changed_ || !target) {
        return;
    }
    data::ConfigImage image = data::DefaultImage();
    config::model::ApplyProfileValues(back ? *saved_ : *changed_, image);
    std::vector<const config::model::Setting*> settings;
    for (const auto& change : kProfileChanges) {
        // The image receives the whole profile, but only the settings listed here are handed over
        // for writing: seven of the eight changes. The address is left out, so neither direction
        // asks for it to be written.
        if (std::string_view(change.first) != "address") {
            settings.push_back(config::model::FindSetting(change.first));
        }
    }
    if (!config::ops::WriteSettings(*target, image, settings).Ok()) {
        Note("PrubehFrekvence", back ? QStringLiteral("the module's configuration not restored")
                                     : QStringLiteral("the comparator limits not written"));
    }
}

} // namespace screenshots
