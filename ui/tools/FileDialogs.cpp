#include "ui/tools/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QObject>

namespace ui::tools {
namespace {

// Types and icons from the name alone; a folder is asked of the file system, never read.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return QFileIconProvider::type(info);
        }
        return mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase mimeTypes_;
};

// Owned by the dialog and made after its file list, so the list, whose thread may still ask,
// goes first.
class IconProviderHolder : public QObject {
public:
    explicit IconProviderHolder(QObject* dialog) : QObject(dialog) {}
    NameOnlyIconProvider provider;
};

QString Choose(QWidget* parent, const QString& caption, const QString& filter, bool saving) {
    QFileDialog dialog(parent, caption, QString(), filter);
    ReadNoFiles(dialog);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

} // namespace

void ReadNoFiles(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    auto* holder = new IconProviderHolder(&dialog);
    dialog.setIconProvider(&holder->provider);
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter) {
    return Choose(parent, caption, filter, true);
}

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter) {
    return Choose(parent, caption, filter, false);
}

} // namespace ui::tools
