// rt417-screenshots [--dark] [--point-size N] <settings file> <output folder>
//
// Runs the tool's main window on the given settings file (which must name the LAN converter at
// 127.0.0.1 and a running simulator), opens every window from its menu, drives it and saves one
// PNG per window into the output folder. --dark shows the tool in a dark colour scheme;
// --point-size gives the application a font of that size once the main window is up, as a
// desktop theme may. Exits with 1 when a window reported a failure, 2 on a bad command line.

#include "app/Hlavni.h"
#include "tools/screenshots/ScreenshotTour.h"

#include "ui/common/QtTranslations.h"
#include "ui/common/ReadableControls.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyleFactory>
#include <QTextStream>

#include <memory>

namespace {

struct Options {
    bool dark = false;
    int pointSize = 0; // 0: the platform's font
    QString settingsPath;
    QString folder;
};

bool Parse(const QStringList& args, Options& options) {
    QStringList positional;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--dark")) {
            options.dark = true;
        } else if (args[i] == QStringLiteral("--point-size") && i + 1 < args.size()) {
            bool ok = false;
            options.pointSize = args[++i].toInt(&ok);
            if (!ok || options.pointSize < 4 || options.pointSize > 72) {
                return false;
            }
        } else if (args[i].startsWith(QStringLiteral("--"))) {
            return false;
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2) {
        return false;
    }
    options.settingsPath = positional[0];
    options.folder = positional[1];
    return true;
}

// A dark scheme as a desktop's Qt settings give it: Fusion with light text on dark colours.
void UseDarkScheme() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xee, 0xee, 0xee);
    for (const auto& [role, colour] : {std::pair{QPalette::Window, window},
                                       {QPalette::WindowText, text},
                                       {QPalette::Base, base},
                                       {QPalette::AlternateBase, window},
                                       {QPalette::Text, text},
                                       {QPalette::Button, window},
                                       {QPalette::ButtonText, text},
                                       {QPalette::ToolTipBase, base},
                                       {QPalette::ToolTipText, text},
                                       {QPalette::Highlight, QColor(0x2a, 0x82, 0xda)},
                                       {QPalette::HighlightedText, QColor(Qt::black)}}) {
        dark.setColor(role, colour);
    }
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(dark);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    Options options;
    if (!Parse(QApplication::arguments(), options)) {
        err << "usage: rt417-screenshots [--dark] [--point-size N] <settings file> "
               "<output folder>\n";
        return 2;
    }
    QDir folder(options.folder);
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "rt417-screenshots: cannot create " << folder.path() << "\n";
        return 2;
    }
    if (options.dark) {
        UseDarkScheme();
    }
    // As the tool itself starts.
    ui::common::KeepIndicatorsVisible(app);
    ui::common::InstallQtTranslations(app);

    app::TForm1 mainWindow(options.settingsPath.toStdString(),
                           [] { return std::make_unique<data::TData>(); });
    if (options.pointSize > 0) {
        QFont font = QApplication::font();
        font.setPointSize(options.pointSize);
        QApplication::setFont(font);
    }
    const QStringList failures = screenshots::ScreenshotTour(mainWindow, folder).Run();
    for (const QString& failure : failures) {
        err << "rt417-screenshots: " << failure << "\n";
    }
    QTextStream(stdout) << "rt417-screenshots: pictures in " << folder.absolutePath() << "\n";
    return failures.isEmpty() ? 0 : 1;
}
