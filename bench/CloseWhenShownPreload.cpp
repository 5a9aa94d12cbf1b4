// A library that the start-up benchmark preloads into the unchanged tool (LD_PRELOAD): it hooks
// into the construction of the tool's application object and closes the main window once it is
// shown, so that a run of the real program ends by itself and cleanly.

#include "bench/CloseWhenShown.h"

#include <QCoreApplication>

namespace {

void InstallWhenApplicationStarts() {
    bench::CloseWhenShown::InstallOnApplication();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallWhenApplicationStarts)
