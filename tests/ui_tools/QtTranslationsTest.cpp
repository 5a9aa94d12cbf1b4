// Qt's own dialogs in the tool speak Czech where Qt's Czech translations are installed, and a
// folder without them changes nothing.

#include "ui/common/QtTranslations.h"
#include "tests/support/ScratchDirectory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

struct DialogTexts {
    QString cancel;
    QString lookIn;
};

// What Qt's file dialog, as the Tools windows open it, shows on its cancel button and beside its
// folder list.
DialogTexts FileDialogTexts() {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    DialogTexts texts;
    if (const auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        texts.cancel = buttons->button(QDialogButtonBox::Cancel)->text();
    }
    if (const auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))) {
        texts.lookIn = label->text();
    }
    return texts;
}

void RemoveTranslators() {
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        delete translator; // and out of the application's list
    }
}

TEST(QtTranslations, QtsFileDialogSpeaksCzechWhereTheTranslationIsInstalled) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_cs.qm"))) {
        GTEST_SKIP() << "Qt's Czech translations are not installed in " << folder.toStdString();
    }
    const DialogTexts english = FileDialogTexts();
    ASSERT_TRUE(ui::common::InstallQtTranslations(*qApp));
    const DialogTexts czech = FileDialogTexts();
    RemoveTranslators();
    EXPECT_EQ(czech.cancel.toStdString(), "Zrušit");
    EXPECT_EQ(czech.lookIn.toStdString(), "Hledat v:");
    EXPECT_NE(czech.cancel, english.cancel);
}

TEST(QtTranslations, AFolderWithoutThemLeavesQtsTextsAsTheyWere) {
    testsupport::ScratchDirectory empty;
    const DialogTexts before = FileDialogTexts();
    EXPECT_FALSE(ui::common::InstallQtTranslations(*qApp, QString::fromStdString(empty.Path())));
    EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty());
    const DialogTexts after = FileDialogTexts();
    EXPECT_EQ(after.cancel, before.cancel);
    EXPECT_EQ(after.lookIn, before.lookIn);
}

} // namespace
