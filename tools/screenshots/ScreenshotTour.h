#pragma once
// A walk through every window of the tool, opened from the real main window's menu and connected
// to a module: each window is driven as a user would, checked for a successful status and saved
// as <unit>.png.

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

class TForm1;
class TForm2;
class SettingsDialog;
class TLiveForm;

class ScreenshotTour {
public:
    ScreenshotTour(TForm1& mainWindow, QDir folder);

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
    QString Connect(TForm2& dialog);
    QString ReadSettings(SettingsDialog& dialog);
    QString Poll(TLiveForm& window);
    QString WriteOutputs(TLiveForm& window);
    // Lets the trend window gather a trace at its fastest interval, then as Poll.
    QString Trace(TLiveForm& window);
    QString ExpectStatus(const QString& seen, const QString& expected) const;

    TForm1& mainWindow_;
    QDir folder_;
    QStringList failures_;
};
