// The floor of the tool's start-up: a bare Qt Widgets main window with a menu and a status bar,
// shown and run until it is closed (the start-up benchmark preloads CloseWhenShown into it, as
// into the tool).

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
    window.resize(400, 300);
    window.show();
    return application.exec();
}
