// The Tools windows' file dialogs read no file: a path typed into one under /proc/self/fd, whose
// entries are pipes and descriptors with nothing to read, leaves the window answering. Qt's own
// dialog, listing that folder as the path is typed, reads them in the window's thread and never
// returns: the guard below frees its own pipe, the program's other descriptors keep it stuck
// until the test's time limit.

#include "ui/tools/FileDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe whose read end is reached as /proc/self/fd/N; if the window's thread is caught reading
// it, bytes written after a grace period set it free and say so.
class StuckReadGuard {
public:
    StuckReadGuard() {
        // The read end at a one-digit number, so no shorter path typed on the way names
        // another descriptor.
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        for (int fd = 3; fd <= 9 && fds_[0] < 0; ++fd) {
            if (fcntl(fd, F_GETFD) == -1 && dup2(ends[0], fd) == fd) {
                fds_[0] = fd;
            }
        }
        close(ends[0]);
        fds_[1] = ends[1];
        if (fds_[0] < 0) {
            return;
        }
        watchdog_ = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done_ && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (done_) {
                return;
            }
            // Fed for as long as the test runs: the window's thread may open and read it again.
            stuck_ = true;
            fcntl(fds_[1], F_SETFL, O_NONBLOCK);
            const char bytes[512] = {};
            while (!done_) {
                (void)!write(fds_[1], bytes, sizeof bytes);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~StuckReadGuard() {
        Finish();
        for (const int fd : fds_) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    bool Ok() const { return fds_[0] >= 0; }
    QString Path() const { return QStringLiteral("/proc/self/fd/%1").arg(fds_[0]); }
    // True when the window's thread had to be set free.
    bool Finish() {
        done_ = true;
        if (watchdog_.joinable()) {
            watchdog_.join();
        }
        return stuck_;
    }

private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> done_{false};
    std::atomic<bool> stuck_{false};
    std::thread watchdog_;
};

TEST(FileDialogs, APipeUnderProcTypedAsThePathLeavesTheWindowAnswering) {
    for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        SCOPED_TRACE(mode == QFileDialog::AcceptOpen ? "open" : "save");
        StuckReadGuard guard;
        ASSERT_TRUE(guard.Ok());
        QFileDialog dialog;
        ui::tools::ReadNoFiles(dialog);
        dialog.setAcceptMode(mode);
        dialog.show();
        const auto letRun = [](int ms) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < ms) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
        };
        letRun(300); // the folder's list fills in its own thread
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // As typed, a letter at a time.
        for (const QChar letter : guard.Path()) {
            name->insert(letter);
            QCoreApplication::processEvents();
        }
        letRun(300);
        EXPECT_FALSE(guard.Finish());
        dialog.close();
    }
}

} // namespace
