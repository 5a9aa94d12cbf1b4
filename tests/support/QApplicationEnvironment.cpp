// One QApplication for the whole test program, made only when tests run (listing them needs
// no display), and never on a display: a run by hand without QT_QPA_PLATFORM is offscreen too.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "rt417-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// gtest owns registered environments.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<QApplicationEnvironment>().release());

} // namespace
