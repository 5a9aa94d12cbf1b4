#pragma once
// A walk through every window of the tool, opened from the real main window's menu and connected
// to a module: each window is driven as a user would, checked for a successful status and saved
// as <unit>.png.

#include "config/model/Profile.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {
class TForm1;
}
namespace ui::connection {
class TForm2;
}
namespace ui::settings {
class SettingsDialog;
}
namespace ui::live {
class TLiveForm;
}
namespace ui::tools {
class ModuleScanDialog;
class ProfileWindow;
} // namespace ui::tools

namespace screenshots {

class ScreenshotTour {
public:
    ScreenshotTour(app::TForm1& mainWindow, QDir folder);

    // Shows the main window, visits every window in turn and closes the main window. Returns
    // what failed, one line each; empty when every window reported success.
    QStringList Run();

private:
    template <class Form>
    void Visit(const char* actionName, const char* unit, std::function<QString(Form&)> check);
    void Note(const char* unit, const QString& failure);

    bool ShowMainWindow();
    void ShootMainWindow();
    void ShootMenu(const char* menuName, const char* fileName);
    void CloseMainWindow();

    // The checks, each driving its window first; an empty text means success.
    QString Connect(ui::connection::TForm2& dialog);
    QString ReadSettings(ui::settings::SettingsDialog& dialog);
    QString Poll(ui::live::TLiveForm& window);
    QString WriteOutputs(ui::live::TLiveForm& window);
    // Lets the trend window gather a trace at its fastest interval, then as Poll.
    QString Trace(ui::live::TLiveForm& window);
    // Finds the simulator's modules at the first addresses, each attempt 20 ms at most.
    QString Scan(ui::tools::ModuleScanDialog& dialog);
    // Saves the module's configuration into the tour's profile, then changes the file so that
    // the comparison windows have differences to show.
    QString SaveProfile(ui::tools::ProfileWindow& window);
    // Waits for the comparison of the module with the changed profile.
    QString CompareProfile(ui::tools::ProfileWindow& window);
    // The profile's changes to the module, or the saved configuration back, through the
    // configuration core: the trend then shows comparator limits, and the module ends the tour
    // as it began.
    void WriteChanges(bool back);
    QString ExpectStatus(const QString& seen, const QString& expected) const;

    app::TForm1& mainWindow_;
    QDir folder_;
    QStringList failures_;
    QString profilePath_;
    std::optional<config::model::ProfileValues> saved_;   // the module's, as the tour found it
    std::optional<config::model::ProfileValues> changed_; // the profile after the tour's changes
};

} // namespace screenshots
