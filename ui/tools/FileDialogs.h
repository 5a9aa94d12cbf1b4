#pragma once
// The Tools windows' file dialogs. Qt's own dialog tells a file's type by reading its first
// bytes in the window's thread as the user types its path, which never returns for a pipe or a
// file under /proc that has nothing to read; these dialogs tell a type by its name alone.

#include <QString>

class QFileDialog;
class QWidget;

namespace ui::tools {

// The path chosen, or empty when the user cancelled.
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter);
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter);

// Makes a dialog that reads no file: Qt's own dialog (a desktop's may sniff in this thread too),
// its types and icons by name.
void ReadNoFiles(QFileDialog& dialog);

} // namespace ui::tools
