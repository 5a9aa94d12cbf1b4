#include "app/Hlavni.h"

#include "data/ProgramData.h"
#include "tests/support/ScratchDirectory.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool ChartsLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt6Charts") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(TrendWindowLibrary, TheMenuOpensTheTrendWindowLoadingQtChartsOnlyThen) {
    const testsupport::ScratchDirectory dir;
    app::TForm1 window(dir.PathOf("W_rt417.ini"), [] { return std::make_unique<data::TData>(); });
    EXPECT_FALSE(ChartsLoaded());
#if defined(__SANITIZE_ADDRESS__)
    // Under LeakSanitizer, what Qt Charts makes while the library loads is reported at exit as
    // indirect leaks only (a tree of Qt's objects whose root the checker cannot see). This test
    // is about loading; the window's own leaks are checked where the trend tests build it.
    const __lsan::ScopedDisabler notLeakChecked;
#endif
    for (int opening = 0; opening < 2; ++opening) {
        // A message box saying the library would not load has the window's caption too.
        std::string opened;
        QTimer::singleShot(0, &window, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->metaObject()->className();
                modal->close();
            }
        });
        window.findChild<QAction*>(QStringLiteral("PrubehFrekvence1"))->trigger();
        EXPECT_EQ(opened, "ui::tools::FrequencyTrendWindow") << opening;
        EXPECT_TRUE(ChartsLoaded()) << opening;
    }
}

} // namespace
