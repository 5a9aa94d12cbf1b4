// One QApplication for the whole test program, made only when tests run (listing them needs
// no display), and never on a display: a run by hand without QT_QPA_PLATFORM is offscreen too.
// The windows' journal of writes goes to a folder of the test program's own, never to the
// user's state folder; a test that reads the journal names its own file.

#include <QApplication>
#include <QTemporaryDir>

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
        journalFolder_ = std::make_unique<QTemporaryDir>();
        // Without a folder, a journal that cannot be written: writes are refused, and the tests
        // that write fail, rather than reach the user's journal.
        qputenv("RT417_JOURNAL",
                journalFolder_->isValid()
                    ? journalFolder_->filePath(QStringLiteral("journal.jsonl")).toUtf8()
                    : QByteArray("/dev/null/journal.jsonl"));
    }
    void TearDown() override {
        journalFolder_.reset();
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTemporaryDir> journalFolder_;
};

// gtest owns registered environments.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<QApplicationEnvironment>().release());

} // namespace
