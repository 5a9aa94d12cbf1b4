/*
 * Times one start of the main window inside this process. The clock is read as each step is
 * reached, but MAIN, APPLICATION and CREATED are printed only after the message loop has ended, so
 * writing them does not lengthen the start.
 */
#include "bench/StartupSample.h"

#include "app/Hlavni.h"
#include "bench/CloseWhenShown.h"
#include "bench/Figure.h"

#include <QApplication>

#include <memory>

namespace bench {

int RunStartupSample(const char* programName, const std::string& settingsPath) {
    const int64_t mainNs = MonotonicNanoseconds();
    // Only the program name: the sample's own options are no business of the application.
    int argc = 1;
    // QApplication keeps using argc and argv, so both must outlive it.
    char* argv[] = {const_cast<char*>(programName), nullptr};
    QApplication application(argc, argv);
    const int64_t applicationNs = MonotonicNanoseconds();
    CloseWhenShown::InstallOnApplication();
    int result = 0;
    {
        app::TForm1 mainWindow(settingsPath, [] { return std::make_unique<data::TData>(); });
        const int64_t createdNs = MonotonicNanoseconds();
        mainWindow.show();
        result = QApplication::exec();
        PrintStep("MAIN", mainNs);
        PrintStep("APPLICATION", applicationNs);
        PrintStep("CREATED", createdNs);
        PrintStep("CLOSED", MonotonicNanoseconds());
    }
    return result;
}

} // namespace bench
