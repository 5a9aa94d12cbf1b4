#pragma once
// The main window: owns the program data record for the whole run, carries the menu that opens
// every other window and shows the connected module in its status bar.

#include "app/TrendWindowLibrary.h"
#include "data/ProgramData.h"
#include "links/RecordSession.h"

#include <QDialog>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace Ui {
class TForm1;
}

namespace app {

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Makes the record; an empty result or std::bad_alloc means it cannot be created.
    using RecordFactory = std::function<std::unique_ptr<data::TData>()>;

    // Settings file beside the executable, record made on the heap.
    explicit TForm1(QWidget* parent = nullptr);
    TForm1(std::string settingsPath, RecordFactory createRecord, QWidget* parent = nullptr);
    ~TForm1() override;

    // The record, or nullptr when it could not be created or has been freed at close.
    data::TData* Data() const { return data_.get(); }
    // The tool's link, kept in step with the record; made and freed with it.
    links::RecordSession* Link() const { return link_.get(); }
    QString StatusText(int panel = 0) const;

    // Opens a window modally on the record and the link: a fresh instance owned by this window,
    // destroyed however its modal run ends. Nothing happens without a record.
    template <class Form> void OpenWindow();

    void Pipojen1Click();
    void AdresaRychlost1Click();
    void NastavAIN1Click();
    void NastavDIO1Click();
    void Kalibracevstup1Click();
    void OkamAIN2Click();
    void OkamDIN2Click();
    void OkamDOUT1Click();
    void Statusregistr1Click();
    void HledatModuly1Click();
    void UlozitKonfiguraci1Click();
    void ZapsatKonfiguraci1Click();
    void PorovnatKonfiguraci1Click();
    void PrubehFrekvence1Click();
    void UvestLinku1Click();
    void Konec2Click();

    // A close asked for from outside (SIGTERM, SIGHUP): as "Konec", once any window opened from
    // the menu has ended its modal run, so that no handler of it is left working on a freed
    // record. Open modal windows are asked to close.
    void CloseFromOutside();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateStatusPanels();
    void ConnectMenu();
    void FormCreate();
    // Saves the settings, closes an open link and frees the record, each step also after the
    // one before failed.
    void FormClose();
    void ShowModuleInStatusBar();
    // Runs a window opened from the menu; a close from outside waits for it.
    void RunModal(QDialog& form);
    void TellSaveFailed(const QString& reason);
    void FitStatusPanels();
    void FitMenuBar();

    std::unique_ptr<Ui::TForm1> ui_;
    std::array<QLabel*, 4> panels_{};
    std::string settingsPath_;
    RecordFactory createRecord_;
    std::unique_ptr<data::TData> data_;
    // Declared after the record, which it writes to: ends first.
    std::unique_ptr<links::RecordSession> link_;
    // Loaded when the trend window is first opened.
    TrendWindowLibrary trendWindows_;
    int modalRuns_ = 0;
    bool closeRequested_ = false;
    bool closing_ = false;
};

template <class Form> void TForm1::OpenWindow() {
    if (!data_) {
        return;
    }
    const auto form = std::make_unique<Form>(this);
    form->SetData(data_.get());
    form->SetLink(link_.get());
    RunModal(*form);
}

} // namespace app
