// The pictures in docs/images/ show the windows as they are: each window listed beside them in
// windows.txt still has the size and the controls it had when its picture was taken.

#include "tests/app/AllWindows.h"
#include "tests/support/ScratchDirectory.h"
#include "tools/screenshots/WindowSignature.h"

#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kPictures = QStringLiteral(RT417_SOURCE_DIR "/docs/images");

// The names in one signature that the other lacks, for a message that says what changed.
QStringList Missing(const QStringList& from, const QStringList& in) {
    // Compares by presence alone: a name that stands twice in one list and once in the other is
    // not reported.
    QStringList missing;
    for (const QString& name : from) {
        if (!in.contains(name)) {
            missing << name;
        }
    }
    return missing;
}

TEST(PublishedPictures, ShowTheWindowsAsTheyAre) {
    QFile list(kPictures + QStringLiteral("/windows.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text)) << list.fileName().toStdString();
    const QStringList lines =
        QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << "no picture listed in " << list.fileName().toStdString();

    testsupport::ScratchDirectory scratch;
    for (const QString& line : lines) {
        // A line is the picture's file name, a space and the signature. The signature has spaces
        // of its own, so it is taken as everything after the first one.
        const QString picture = line.section(QLatin1Char(' '), 0, 0);
        const QString published = line.section(QLatin1Char(' '), 1);
        SCOPED_TRACE(picture.toStdString());
        EXPECT_TRUE(QFile::exists(kPictures + QLatin1Char('/') + picture));

        // The unit is the name up to the first dot, so X.png and X.dark.png both lead to the
        // window of unit X.
        const QString unit = picture.section(QLatin1Char('.'), 0, 0);
        const auto& makers = AllWindows();
        const auto maker = std::find_if(makers.begin(), makers.end(), [&](const WindowMaker& m) {
            return unit == QLatin1String(m.unit);
        });
        ASSERT_NE(maker, makers.end()) << "no window of unit " << unit.toStdString();
        // Declared before the window, so it is destroyed after it and outlasts any reference the
        // window holds.
        data::TData record;
        const std::unique_ptr<QWidget> window = maker->make(record, scratch.PathOf("W_rt417.ini"));
        // Shown, and with its pending events handled, before the signature is taken, so that the
        // layouts have settled and the size is the one a user sees.
        window->show();
        QApplication::processEvents();
        const QString now = screenshots::WindowSignature(*window);
        window->close();

        // The first word of a signature is the size and the others are controls; mid(1) keeps a
        // changed size out of the lists of controls. If the same controls only change their order,
        // the test fails with both lists empty.
        const QStringList nowNames = now.split(QLatin1Char(' '));
        const QStringList publishedNames = published.split(QLatin1Char(' '));
        EXPECT_TRUE(now == published)
            << "the window changed since " << picture.toStdString()
            << " was taken: run scripts/screenshots and commit docs/images/. Size now "
            << nowNames.front().toStdString() << ", in the picture "
            << publishedNames.front().toStdString() << "; controls added: "
            << Missing(nowNames.mid(1), publishedNames).join(QLatin1Char(' ')).toStdString()
            << "; controls gone: "
            << Missing(publishedNames.mid(1), nowNames).join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
