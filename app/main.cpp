// The RT-417 tool: shows the main window and runs until it is closed.

#include "app/Hlavni.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TForm1 mainWindow;
    mainWindow.show();
    return app.exec();
}
