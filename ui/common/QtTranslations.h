#pragma once
// Qt's own texts in Czech: the buttons and labels of its standard dialogs (the file dialog, the
// message boxes' buttons) and of its controls' context menus, as the rest of the tool speaks.

class QCoreApplication;
class QString;

namespace ui::common {

// Installs Qt's Czech translations from where Qt keeps them (Debian: qt6-translations-l10n).
// Returns whether they were found; without them those texts stay in English and nothing else
// changes.
bool InstallQtTranslations(QCoreApplication& app);

// The same, from a folder of Qt's .qm files.
bool InstallQtTranslations(QCoreApplication& app, const QString& folder);

} // namespace ui::common
