#pragma once
// The connection dialog: the user picks the link kind and its parameters, the module's address
// and baud rate, and opens the link; on success the module's identification is recorded.

#include <QDialog>

#include <cstdint>
#include <memory>

namespace data {
struct TData;
}
namespace links {
class RecordSession;
}
class QLabel;
class QLineEdit;

namespace Ui {
class TForm2;
}

namespace ui::connection {

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The record the dialog works on; set before the dialog is shown.
    void SetData(data::TData* data);
    // The tool's link, kept in step with that record: the dialog closes and opens the link
    // through it. Set with the record; without it the button does nothing.
    void SetLink(links::RecordSession* link);

    void FormShow();
    // The user picked a link kind: lays out its fields from the record's values.
    void ComboBox2Change();
    // "Inicializace připojení": closes the open link, opens the chosen one and identifies the
    // module.
    void Button1Click();
    // "Cancel".
    void Button2Click();

    // The status line.
    QString StatusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LayOutLinkFields(int kind);
    void HideLinkFields();
    void ShowField(QLabel* label, const QString& caption, QLineEdit* edit, const QString& text);
    void SetStatus(const QString& text);
    void SetStatusAndRepaint(const QString& text);

    // Steps of Button1Click; each false one has already set the status line.
    uint8_t TakeModuleAddress();
    bool TakeLinkParameters();
    bool TakeComPort();
    bool TakeIsaBaseAddress();
    bool TakeLanParameters();
    bool Connect(uint8_t address, uint8_t baudIndex);

    std::unique_ptr<Ui::TForm2> ui_;
    data::TData* data_ = nullptr;
    links::RecordSession* link_ = nullptr;
};

} // namespace ui::connection
