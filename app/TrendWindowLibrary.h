#pragma once
// The frequency trend window's library: found as the driver libraries are (beside the
// executable, then in ../lib/rt417/), loaded when the window is first opened and kept loaded.

#include <QLibrary>
#include <QString>

#include <memory>

class QWidget;

namespace ui::common {
class ModuleWindow;
}

namespace app {

class TrendWindowLibrary {
public:
    // The library's file name.
    static const char* const kFileName;

    // A new trend window owned by parent; nullptr when the library cannot be loaded, with why
    // in error.
    std::unique_ptr<ui::common::ModuleWindow> NewWindow(QWidget* parent, QString& error);

private:
    bool Load(QString& error);

    QLibrary library_;
    ui::common::ModuleWindow* (*make_)(QWidget*) = nullptr;
};

} // namespace app
