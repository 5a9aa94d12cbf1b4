// The floor of the tool's start-up: a bare Qt Widgets main window with a menu and a status bar,
// shown and run until it is closed (the start-up benchmark preloads CloseWhenShown into it, as
// into the tool). It has the main window's size, 600 x 400, so that both paint and hold a
// backing store of as many pixels.

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Soubor"));
    menu->addAction(QStringLiteral("Konec"), &window, &QWidget::close);
    window.statusBar()->showMessage(QStringLiteral(" "));
    window.resize(600, 400);
    window.show();
    return application.exec();
}
