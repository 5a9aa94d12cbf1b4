#pragma once
// Answers the profile windows' file dialog with a file of the tour's: while it lives, every
// profile window that opens is given a chooser that names that file, so no dialog is shown.

#include <QObject>
#include <QString>

namespace screenshots {

class FileAnswer : public QObject {
public:
    // Watches the application's windows until the object ends.
    explicit FileAnswer(QString path);
    ~FileAnswer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString path_;
};

} // namespace screenshots
