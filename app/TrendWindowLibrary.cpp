/*
 * Finds and loads the trend window's library on first use, keeps its entry function in make_, and
 * calls that for each new window. Load must succeed before make_ is called.
 */
#include "app/TrendWindowLibrary.h"

#include "ui/common/ModuleWindow.h"
#include "ui/tools/TrendWindowEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace app {

const char* const TrendWindowLibrary::kFileName = "rt417-trend-window.so";

bool TrendWindowLibrary::Load(QString& error) {
    // Set only after both loading and resolving succeeded, so a failed attempt starts again from
    // the path search at the next call.
    if (make_ != nullptr) {
        return true;
    }
    const QDir beside(QCoreApplication::applicationDirPath());
    QString path = beside.filePath(QString::fromLatin1(kFileName));
    if (!QFileInfo::exists(path)) {
        path = beside.filePath(QStringLiteral("../lib/rt417/") + QString::fromLatin1(kFileName));
    }
    library_.setFileName(path);
    // Its classes' metadata stays registered with Qt: never unloaded.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library_.load()) {
        error = library_.errorString();
        return false;
    }
    // A file that loads but lacks the entry symbol counts as a failure too.
    make_ = reinterpret_cast<TrendWindowMaker>(library_.resolve(kTrendWindowEntry));
    if (make_ == nullptr) {
        error = library_.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<ui::common::ModuleWindow> TrendWindowLibrary::NewWindow(QWidget* parent,
                                                                        QString& error) {
    if (!Load(error)) {
        return nullptr;
    }
    // The caller's pointer deletes the window before its parent would; Qt then removes it from the
    // parent's children, so it is not deleted twice.
    return std::unique_ptr<ui::common::ModuleWindow>(make_(parent));
}

} // namespace app
