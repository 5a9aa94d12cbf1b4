#pragma once
// The module's whole configuration against a profile file: saved into a new file, compared with
// a file setting by setting, or the settings that differ written from a file, each byte read
// back. One window for the three commands of the Tools menu; each command is a class of its own
// so that the main window opens it as any other window.

#include "config/model/Profile.h"
#include "links/LinkTarget.h"
#include "ui/common/HeldClose.h"
#include "ui/tools/ToolWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class ProfileWindow;
}

namespace ui::tools {

class ProfileWindow : public ToolWindow {
    Q_OBJECT

public:
    enum class Mode { Save, Compare, Write };
    // Asks the user for a file: for saving when saving is true, else for opening. An empty text
    // means the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent, bool saving)>;

    ProfileWindow(Mode mode, QWidget* parent);
    ~ProfileWindow() override;

    // Replaces the file dialog (tests).
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // What the window does as it opens: for Save, read the module and save a file; otherwise
    // open a file, read the module and compare. Runs once the window is on screen.
    void Start();
    // "Zapsat": the settings that differ, but the kept ones, to the module.
    void WriteDifferences();

    // The row of a setting in the table: its module value, file value and mark.
    QStringList Row(int setting) const;
    // The tooltip of a setting's value in the module's column (0) or the file's (1).
    QString ValueTip(int setting, int column) const;

    void done(int result) override;

protected:
    // Starts the window's work once it is on screen, the first time it is shown.
    void FormShow() override;

private:
    void SetUpWindow();
    void SizeColumnsForWidestTexts();
    void ShowProgress(bool reading, int percent);
    bool ReadModule(const links::LinkTarget& target);
    void SaveFile();
    bool OpenFile();
    // Shows both columns and marks the differences; gives their number.
    int FillTable();
    // The values differ in the bits the module uses.
    bool IsDifferent(const config::model::Setting& setting) const;
    // Settings whose values differ and that are not kept.
    std::vector<const config::model::Setting*> SettingsToWrite() const;

    std::unique_ptr<Ui::ProfileWindow> ui_;
    Mode mode_;
    FileChooser chooseFile_;
    ui::common::HeldClose heldClose_;
    bool started_ = false;

    std::optional<config::model::ProfileValues> module_;
    std::optional<config::model::ProfileValues> file_;
    std::string filePath_; // the file opened, as the journal names it
};

// "Uložit konfiguraci do souboru…"
class SaveProfileWindow : public ProfileWindow {
public:
    explicit SaveProfileWindow(QWidget* parent = nullptr) : ProfileWindow(Mode::Save, parent) {}
};

// "Porovnat s konfigurací v souboru…"
class CompareProfileWindow : public ProfileWindow {
public:
    explicit CompareProfileWindow(QWidget* parent = nullptr)
        : ProfileWindow(Mode::Compare, parent) {}
};

// "Zapsat konfiguraci ze souboru…"
class WriteProfileWindow : public ProfileWindow {
public:
    explicit WriteProfileWindow(QWidget* parent = nullptr) : ProfileWindow(Mode::Write, parent) {}
};

} // namespace ui::tools
