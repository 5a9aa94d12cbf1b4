// The RT-417 tool: shows the main window and runs until it is closed.

#include "app/Hlavni.h"
#include "app/StartOptions.h"
#include "app/TerminationRequests.h"
#include "ui/common/QtTranslations.h"
#include "ui/common/ReadableControls.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts: no display is needed and no settings file is written.
    if (const std::optional<int> status =
            app::AnswerStartOptions(argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    QApplication app(argc, argv);
    ui::common::KeepIndicatorsVisible(app);
    ui::common::InstallQtTranslations(app);
    // Caught before the main window exists: a signal that comes early waits in the pipe.
    app::TerminationRequests termination;
    app::TForm1 mainWindow;
    // SIGTERM and SIGHUP close the main window as "Konec" does: settings saved, link closed.
    QObject::connect(&termination, &app::TerminationRequests::Requested, &mainWindow,
                     &app::TForm1::CloseFromOutside);
    mainWindow.show();
    return app.exec();
}
