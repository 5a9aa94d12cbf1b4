#include "tools/screenshots/FileAnswer.h"

#include "ui/tools/ProfileWindow.h"

#include <QApplication>
#include <QEvent>

namespace screenshots {

FileAnswer::FileAnswer(QString path) : path_(std::move(path)) {
    qApp->installEventFilter(this);
}

FileAnswer::~FileAnswer() {
    qApp->removeEventFilter(this);
}

bool FileAnswer::eventFilter(QObject* watched, QEvent* event) {
    // The show event reaches the filter before the window's own handler, which asks for the
    // file once the window is on screen.
    if (event->type() == QEvent::Show) {
        if (auto* window = qobject_cast<ui::tools::ProfileWindow*>(watched)) {
            window->SetFileChooser([path = path_](QWidget*, bool) { return path; });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace screenshots
