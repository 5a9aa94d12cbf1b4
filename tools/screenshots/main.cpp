// rt417-screenshots <settings file> <output folder>
//
// Runs the tool's main window on the given settings file (which must name the LAN converter at
// 127.0.0.1 and a running simulator), opens every window from its menu, drives it and saves one
// PNG per window into the output folder. Exits with 1 when a window reported a failure.

#include "app/Hlavni.h"
#include "tools/screenshots/ScreenshotTour.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        err << "usage: rt417-screenshots <settings file> <output folder>\n";
        return 2;
    }
    const QString settingsPath = args.at(1);
    QDir folder(args.at(2));
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "rt417-screenshots: cannot create " << folder.path() << "\n";
        return 2;
    }

    TForm1 mainWindow(settingsPath.toStdString(), [] { return std::make_unique<TData>(); });
    const QStringList failures = ScreenshotTour(mainWindow, folder).Run();
    for (const QString& failure : failures) {
        err << "rt417-screenshots: " << failure << "\n";
    }
    QTextStream(stdout) << "rt417-screenshots: pictures in " << folder.absolutePath() << "\n";
    return failures.isEmpty() ? 0 : 1;
}
