#include "app/Hlavni.h"

#include "data/SaveFailureText.h"
#include "data/SettingsFile.h"
#include "ui/common/CentreOnScreen.h"
#include "ui/common/ModuleWindow.h"
#include "ui/common/PanelText.h"
#include "ui/connection/Pripojeni.h"
#include "ui/live/OkamDIN.h"
#include "ui/live/OkamDOUT.h"
#include "ui/live/OkamFrek.h"
#include "ui/live/StatReg.h"
#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"
#include "ui/tools/CommissionWindow.h"
#include "ui/tools/ModuleScanDialog.h"
#include "ui/tools/ProfileWindow.h"
#include "ui_Hlavni.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <utility>

namespace app {

namespace {

struct PanelLayout {
    const char* startText;
    int width;
};

constexpr std::array<PanelLayout, 4> kPanels = {{
    {" Modul", 140},
    {" Adresa", 80},
    {" Rychlost", 120},
    {"", 50},
}};

constexpr int kPanelModule = 0;
constexpr int kPanelAddress = 1;
constexpr int kPanelBaud = 2;
constexpr int kPanelProgramStatus = 3;

// How often a close from outside asks an open window again.
constexpr int kCloseRetryMs = 100;

std::unique_ptr<data::TData> CreateRecordOnHeap() {
    return std::make_unique<data::TData>();
}

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(data::SettingsFilePath(), CreateRecordOnHeap, parent) {}

TForm1::TForm1(std::string settingsPath, RecordFactory createRecord, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()),
      settingsPath_(std::move(settingsPath)), createRecord_(std::move(createRecord)) {
    ui_->setupUi(this);
    CreateStatusPanels();
    FitStatusPanels();
    ConnectMenu();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateStatusPanels() {
    ui_->StatusBar1->setSizeGripEnabled(false);
    for (size_t i = 0; i < kPanels.size(); ++i) {
        auto* panel = new QLabel(ui_->StatusBar1);
        ui::common::ShowPanelText(panel, QString::fromUtf8(kPanels[i].startText));
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The last panel reaches the bar's right edge, so its message is read whole.
        const bool last = i + 1 == kPanels.size();
        if (last) {
            panel->setMinimumWidth(kPanels[i].width);
        } else {
            panel->setFixedWidth(kPanels[i].width);
        }
        ui_->StatusBar1->addWidget(panel, last ? 1 : 0);
        panels_[i] = panel;
    }
}

void TForm1::ConnectMenu() {
    const std::pair<QAction*, void (TForm1::*)()> handlers[] = {
        {ui_->Pipojen1, &TForm1::Pipojen1Click},
        {ui_->AdresaRychlost1, &TForm1::AdresaRychlost1Click},
        {ui_->NastavAIN1, &TForm1::NastavAIN1Click},
        {ui_->NastavDIO1, &TForm1::NastavDIO1Click},
        {ui_->Kalibracevstup1, &TForm1::Kalibracevstup1Click},
        {ui_->OkamAIN2, &TForm1::OkamAIN2Click},
        {ui_->OkamDIN2, &TForm1::OkamDIN2Click},
        {ui_->OkamDOUT1, &TForm1::OkamDOUT1Click},
        {ui_->Statusregistr1, &TForm1::Statusregistr1Click},
        {ui_->HledatModuly1, &TForm1::HledatModuly1Click},
        {ui_->UlozitKonfiguraci1, &TForm1::UlozitKonfiguraci1Click},
        {ui_->ZapsatKonfiguraci1, &TForm1::ZapsatKonfiguraci1Click},
        {ui_->PorovnatKonfiguraci1, &TForm1::PorovnatKonfiguraci1Click},
        {ui_->PrubehFrekvence1, &TForm1::PrubehFrekvence1Click},
        {ui_->UvestLinku1, &TForm1::UvestLinku1Click},
        {ui_->Konec2, &TForm1::Konec2Click},
    };
    for (const auto& [action, handler] : handlers) {
        connect(action, &QAction::triggered, this, handler);
    }
}

QString TForm1::StatusText(int panel) const {
    if (panel < 0 || panel >= static_cast<int>(panels_.size())) {
        return {};
    }
    return panels_[panel]->text();
}

void TForm1::FormCreate() {
    try {
        data_ = createRecord_();
    } catch (const std::bad_alloc&) {
        data_.reset();
    }
    if (!data_) {
        ui::common::ShowPanelText(panels_[kPanelProgramStatus],
                                  QLatin1Char(' ') +
                                      QString::fromUtf8(data::kProgramStatusMessages[1]));
        return;
    }
    data::SetDefaults(data_.get());
    data::LoadSettings(data_.get(), settingsPath_);
    link_ = std::make_unique<links::RecordSession>(*data_);
}

void TForm1::FormClose() {
    QString failure;
    if (data_) {
        try {
            const data::SettingsSave save = data::SaveSettingsTelling(data_.get(), settingsPath_);
            failure = save.complete ? QString() : QString::fromStdString(save.reason);
        } catch (const std::exception&) {
            // Not saved; the link must still be closed.
            failure = QString::fromUtf8(data::FileErrorText(ENOMEM));
        }
    }
    if (link_) {
        link_->Close();
        link_.reset();
    }
    data_.reset();
    // Told once the link is closed, so that a user who leaves the box open holds nothing.
    if (!failure.isEmpty()) {
        TellSaveFailed(failure);
    }
}

void TForm1::TellSaveFailed(const QString& reason) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Nastavení nebylo uloženo"),
                    QStringLiteral("Nastavení programu se nepodařilo uložit do souboru\n%1\n\n%2")
                        .arg(QString::fromStdString(settingsPath_), reason),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::RunModal(QDialog& form) {
    ++modalRuns_;
    try {
        form.exec();
    } catch (...) {
        --modalRuns_;
        throw;
    }
    --modalRuns_;
    if (closeRequested_ && modalRuns_ == 0) {
        // After the menu command that opened the window has finished.
        QMetaObject::invokeMethod(this, &TForm1::close, Qt::QueuedConnection);
    }
}

void TForm1::CloseFromOutside() {
    if (closing_) {
        return; // already closing, perhaps telling of a failed save
    }
    closeRequested_ = true;
    if (modalRuns_ == 0) {
        close();
        return;
    }
    // A window may put off its close until its operation has ended, and may itself have a
    // modal box open: ask again until the window opened from the menu has gone.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    QTimer::singleShot(kCloseRetryMs, this, [this] {
        if (modalRuns_ != 0) {
            CloseFromOutside();
        }
    });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        ui::common::CentreOnScreen(this);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    FormClose();
    event->accept();
}

void TForm1::ShowModuleInStatusBar() {
    ui::common::ShowPanelText(panels_[kPanelModule],
                              QStringLiteral(" Modul  ") +
                                  QString::fromStdString(data_->ModuleIdent));
    ui::common::ShowPanelText(panels_[kPanelAddress],
                              QStringLiteral(" Adresa  ") + QString::number(data_->ModuleAddress));
    ui::common::ShowPanelText(panels_[kPanelBaud], QStringLiteral(" Rychlost  ") +
                                                       QString::number(data_->BaudRate) +
                                                       QStringLiteral("Bd"));
    FitStatusPanels();
}

// The identification, or any text in a wider system font, widens its panel rather than be cut;
// the last panel takes what is left.
void TForm1::FitStatusPanels() {
    for (int i = 0; i < kPanelProgramStatus; ++i) {
        panels_[i]->setFixedWidth(std::max(kPanels[i].width, panels_[i]->sizeHint().width()));
    }
}

bool TForm1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        FitMenuBar();
    }
    return handled;
}

// The menu bar keeps every item in sight rather than fold "&Konec" behind its extension button.
// Qt's main window layout takes only its height into the window's minimum, so the width is set
// here, with the status bar's and the rest's: the window grows beyond its 600 pixels only when
// the font needs it.
void TForm1::FitMenuBar() {
    const int needed =
        std::max(ui_->MainMenu1->sizeHint().width(), layout()->totalMinimumSize().width());
    if (minimumWidth() != needed) {
        setMinimumWidth(needed);
    }
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Once every panel has taken the new font or style.
        QTimer::singleShot(0, this, &TForm1::FitStatusPanels);
    }
}

void TForm1::Pipojen1Click() {
    OpenWindow<ui::connection::TForm2>();
    // Whatever happened in the dialog, Cancel included.
    if (data_) {
        ShowModuleInStatusBar();
    }
}

void TForm1::AdresaRychlost1Click() {
    OpenWindow<ui::settings::TForm12>();
}

void TForm1::NastavDIO1Click() {
    OpenWindow<ui::settings::TForm14>();
}

void TForm1::Kalibracevstup1Click() {
    OpenWindow<ui::settings::TForm4>();
}

void TForm1::OkamAIN2Click() {
    OpenWindow<ui::live::TForm3>();
}

void TForm1::OkamDIN2Click() {
    OpenWindow<ui::live::TForm11>();
}

void TForm1::OkamDOUT1Click() {
    OpenWindow<ui::live::TForm9>();
}

void TForm1::Statusregistr1Click() {
    OpenWindow<ui::live::TForm15>();
}

void TForm1::HledatModuly1Click() {
    if (!data_) {
        return;
    }
    const std::string identBefore = data_->ModuleIdent;
    const uint8_t addressBefore = data_->ModuleAddress;
    const uint32_t baudBefore = data_->BaudRate;
    OpenWindow<ui::tools::ModuleScanDialog>();
    // A module taken from the scan is the connected one now, as after the connection dialog.
    if (data_ && (data_->ModuleIdent != identBefore || data_->ModuleAddress != addressBefore ||
                  data_->BaudRate != baudBefore)) {
        ShowModuleInStatusBar();
    }
}

void TForm1::UlozitKonfiguraci1Click() {
    OpenWindow<ui::tools::SaveProfileWindow>();
}

void TForm1::ZapsatKonfiguraci1Click() {
    OpenWindow<ui::tools::WriteProfileWindow>();
}

void TForm1::PorovnatKonfiguraci1Click() {
    OpenWindow<ui::tools::CompareProfileWindow>();
}

void TForm1::UvestLinku1Click() {
    OpenWindow<ui::tools::CommissionWindow>();
}

void TForm1::PrubehFrekvence1Click() {
    if (!data_) {
        return;
    }
    QString error;
    const std::unique_ptr<ui::common::ModuleWindow> form = trendWindows_.NewWindow(this, error);
    if (!form) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Průběh frekvence"),
                        QStringLiteral("Okno průběhu frekvence nelze otevřít.\n\n%1").arg(error),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    form->SetData(data_.get());
    form->SetLink(link_.get());
    RunModal(*form);
}

// The watchdog timer item is hidden and does nothing.
void TForm1::NastavAIN1Click() {}

void TForm1::Konec2Click() {
    close();
}

} // namespace app
