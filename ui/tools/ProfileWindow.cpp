#include "ui/tools/ProfileWindow.h"

#include "config/model/TransferPlan.h"
#include "config/ops/GroupTransfer.h"
#include "data/SaveFailureText.h"
#include "link/LinkBinding.h"
#include "link/LinkTarget.h"
#include "platform/WholeFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace ui::tools {
namespace {

constexpr int kColumnName = 0;
constexpr int kColumnModule = 1;
constexpr int kColumnFile = 2;
constexpr int kColumnMark = 3;
constexpr int kStatusWidth = 300;

const char* const kDiffers = "liší se";
const char* const kFileFilter = "Konfigurace RT-417 (*.rt417);;Všechny soubory (*)";

QString FileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString DefaultChooser(QWidget* parent, bool saving) {
    return saving ? QFileDialog::getSaveFileName(parent, QStringLiteral("Uložit konfiguraci"),
                                                 QString(), QString::fromUtf8(kFileFilter))
                  : QFileDialog::getOpenFileName(parent, QStringLiteral("Otevřít konfiguraci"),
                                                 QString(), QString::fromUtf8(kFileFilter));
}

QString Title(ProfileWindow::Mode mode) {
    switch (mode) {
    case ProfileWindow::Mode::Save:
        return QStringLiteral("Uložit konfiguraci do souboru");
    case ProfileWindow::Mode::Compare:
        return QStringLiteral("Porovnat s konfigurací v souboru");
    case ProfileWindow::Mode::Write:
        break;
    }
    return QStringLiteral("Zapsat konfiguraci ze souboru");
}

bool IsKeptByChoice(const config::model::Setting& setting, bool keepAddress, bool keepBaud) {
    const std::string_view name = setting.name;
    return (keepAddress && name == "address") || (keepBaud && name == "baud");
}

} // namespace

ProfileWindow::ProfileWindow(Mode mode, QWidget* parent)
    : ToolWindow(parent), mode_(mode), chooseFile_(DefaultChooser), heldClose_(*this) {
    BuildWindow();
}

void ProfileWindow::BuildWindow() {
    setWindowTitle(Title(mode_));
    auto* layout = new QVBoxLayout(this);

    table_ = new QTableWidget(static_cast<int>(config::model::kSettingCount), 4, this);
    table_->setObjectName(QStringLiteral("Table1"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Nastavení"), QStringLiteral("V modulu"),
                                       QStringLiteral("V souboru"), QString()});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < static_cast<int>(config::model::kSettingCount); ++row) {
        for (int column = 0; column < 4; ++column) {
            table_->setItem(row, column, new QTableWidgetItem());
        }
        table_->item(row, kColumnName)
            ->setText(QString::fromUtf8(config::model::Settings()[static_cast<size_t>(row)].name));
    }
    if (mode_ == Mode::Save) {
        table_->hideColumn(kColumnFile);
        table_->hideColumn(kColumnMark);
    }
    SizeColumnsForWidestTexts();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumWidth(
        std::max(420, table_->horizontalHeader()->length() + 2 * table_->frameWidth()));
    table_->setMinimumHeight(table_->verticalHeader()->length() +
                             table_->horizontalHeader()->height() + 4);
    layout->addWidget(table_);

    auto* buttons = new QHBoxLayout();
    if (mode_ == Mode::Write) {
        keepAddress_ = new QCheckBox(QStringLiteral("Ponechat adresu modulu"), this);
        keepAddress_->setObjectName(QStringLiteral("CheckBox1"));
        keepBaud_ = new QCheckBox(QStringLiteral("Ponechat komunikační rychlost"), this);
        keepBaud_->setObjectName(QStringLiteral("CheckBox2"));
        for (QCheckBox* box : {keepAddress_, keepBaud_}) {
            box->setChecked(true);
            layout->addWidget(box);
            connect(box, &QCheckBox::toggled, this, [this] { FillTable(); });
        }
        write_ = new QPushButton(QStringLiteral("Zapsat"), this);
        write_->setObjectName(QStringLiteral("Button1"));
        write_->setEnabled(false);
        connect(write_, &QPushButton::clicked, this,
                [this] { heldClose_.RunOperation([this] { WriteDifferences(); }); });
        buttons->addWidget(write_);
    }
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setObjectName(QStringLiteral("Button2"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    FinishToolWindow(layout, kStatusWidth, table_);
}

void ProfileWindow::SizeColumnsForWidestTexts() {
    // A row that differs is bold: each column is sized for its widest text in bold, the values
    // for the least and greatest a setting can hold, so no text is cut later.
    QFont bold = table_->font();
    bold.setBold(true);
    const QString widestMark = QString::fromUtf8("liší se, ponechá se");
    for (int row = 0; row < static_cast<int>(config::model::kSettingCount); ++row) {
        const config::model::Setting& setting = config::model::Settings()[static_cast<size_t>(row)];
        const QString low =
            QString::fromStdString(config::model::SettingValueText(setting, setting.low));
        const QString high =
            QString::fromStdString(config::model::SettingValueText(setting, setting.high));
        const QString widest =
            QFontMetrics(bold).horizontalAdvance(low) > QFontMetrics(bold).horizontalAdvance(high)
                ? low
                : high;
        for (int column : {kColumnModule, kColumnFile}) {
            table_->item(row, column)->setText(widest);
        }
        table_->item(row, kColumnMark)->setText(widestMark);
        for (int column = 0; column < 4; ++column) {
            table_->item(row, column)->setFont(bold);
        }
    }
    table_->resizeColumnsToContents();
    for (int row = 0; row < static_cast<int>(config::model::kSettingCount); ++row) {
        for (int column = 0; column < 4; ++column) {
            QTableWidgetItem* item = table_->item(row, column);
            item->setFont(table_->font());
            if (column != kColumnName) {
                item->setText(QString());
            }
        }
    }
}

void ProfileWindow::FormShow() {
    if (!started_) {
        started_ = true;
        // Once the window is on screen, so that the user sees what the file dialog is for.
        QTimer::singleShot(0, this, [this] { heldClose_.RunOperation([this] { Start(); }); });
    }
}

void ProfileWindow::done(int result) {
    if (!heldClose_.HoldDone(result)) {
        QDialog::done(result);
    }
}

QStringList ProfileWindow::Row(int setting) const {
    return {table_->item(setting, kColumnModule)->text(),
            table_->item(setting, kColumnFile)->text(), table_->item(setting, kColumnMark)->text()};
}

void ProfileWindow::ShowProgress(bool reading, int percent) {
    ShowStatus(QString::fromUtf8(reading ? " Probíhá čtení konfigurace z modulu ("
                                         : " Probíhá zápis konfigurace do modulu (") +
               QString::number(percent) + QStringLiteral(" %)"));
    QCoreApplication::processEvents();
}

void ProfileWindow::Start() {
    if (!PassesConnectionTest()) {
        return;
    }
    const std::optional<::LinkTarget> target = LinkTarget();
    // A file that cannot be used is refused before anything is sent.
    if (mode_ != Mode::Save && !OpenFile()) {
        return;
    }
    if (!ReadModule(*target)) {
        return;
    }
    const int differences = FillTable();
    if (mode_ == Mode::Save) {
        SaveFile();
    } else if (differences == 0) {
        ShowStatus(QStringLiteral(" Konfigurace modulu se shoduje se souborem."));
    } else {
        ShowStatus(QStringLiteral(" Konfigurace přečtena, od souboru se liší nastavení: %1.")
                       .arg(differences));
    }
}

bool ProfileWindow::OpenFile() {
    const QString path = chooseFile_(this, false);
    if (path.isEmpty()) {
        ShowStatus(QStringLiteral(" Nebyl vybrán žádný soubor."));
        return false;
    }
    std::string error;
    file_ = config::model::ReadProfileFile(path.toStdString(), error);
    if (!file_) {
        ShowStatus(QStringLiteral(" Soubor nelze použít: ") + QString::fromStdString(error));
        return false;
    }
    return true;
}

bool ProfileWindow::ReadModule(const ::LinkTarget& target) {
    ConfigImage image = DefaultImage();
    const config::ops::TransferResult result =
        config::ops::ReadGroup(target, config::model::WholeConfigurationPlan(), image,
                               {[this](int percent) { ShowProgress(true, percent); }, {}});
    if (!result.Ok()) {
        ShowStatus(QStringLiteral(" ") +
                   QString::fromStdString(MessageText(target.kind, result.code)));
        return false;
    }
    module_ = config::model::ProfileValuesOf(image);
    ShowStatus(QStringLiteral(" Konfigurace přečtena."));
    return true;
}

void ProfileWindow::SaveFile() {
    const QString path = chooseFile_(this, true);
    if (path.isEmpty()) {
        ShowStatus(QStringLiteral(" Konfigurace přečtena, soubor nebyl uložen."));
        return;
    }
    int error = 0;
    const std::string text =
        config::model::ProfileText(*module_, "RT-417 " + Record()->ModuleIdent + ", adresa " +
                                                 std::to_string(Record()->ModuleAddress));
    if (!platform::ReplaceWholeFile(path.toStdString(), text, &error)) {
        ShowStatus(QStringLiteral(" Soubor %1 nelze uložit: %2")
                       .arg(FileName(path), QString::fromStdString(FileErrorText(error))));
        return;
    }
    ShowStatus(QStringLiteral(" Konfigurace uložena do souboru %1.").arg(FileName(path)));
}

int ProfileWindow::FillTable() {
    int differences = 0;
    for (size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        const int row = static_cast<int>(i);
        const auto text = [&setting, i](const std::optional<config::model::ProfileValues>& values) {
            return values ? QString::fromStdString(
                                config::model::SettingValueText(setting, (*values)[i]))
                          : QString();
        };
        table_->item(row, kColumnModule)->setText(text(module_));
        table_->item(row, kColumnFile)->setText(text(file_));
        const bool differs = module_ && file_ && (*module_)[i] != (*file_)[i];
        QString mark;
        if (differs) {
            ++differences;
            const bool kept =
                keepAddress_ != nullptr &&
                IsKeptByChoice(setting, keepAddress_->isChecked(), keepBaud_->isChecked());
            mark = QString::fromUtf8(kept ? "liší se, ponechá se" : kDiffers);
        }
        table_->item(row, kColumnMark)->setText(mark);
        QFont font = table_->item(row, kColumnName)->font();
        font.setBold(differs);
        for (int column = 0; column < 4; ++column) {
            table_->item(row, column)->setFont(font);
        }
    }
    if (write_ != nullptr) {
        write_->setEnabled(!SettingsToWrite().empty());
    }
    return differences;
}

std::vector<const config::model::Setting*> ProfileWindow::SettingsToWrite() const {
    std::vector<const config::model::Setting*> settings;
    if (!module_ || !file_ || keepAddress_ == nullptr) {
        return settings;
    }
    std::vector<const config::model::Setting*> linkSettings;
    for (size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        if ((*module_)[i] == (*file_)[i] ||
            IsKeptByChoice(setting, keepAddress_->isChecked(), keepBaud_->isChecked())) {
            continue;
        }
        const std::string_view name = setting.name;
        (name == "address" || name == "baud" ? linkSettings : settings).push_back(&setting);
    }
    // The address and the baud rate last, as the address dialog writes them: everything else
    // has reached the module before its link settings change.
    settings.insert(settings.end(), linkSettings.begin(), linkSettings.end());
    return settings;
}

void ProfileWindow::WriteDifferences() {
    if (!PassesConnectionTest()) {
        return;
    }
    const std::optional<::LinkTarget> target = LinkTarget();
    const std::vector<const config::model::Setting*> settings = SettingsToWrite();
    if (settings.empty()) {
        return;
    }
    ConfigImage image = DefaultImage();
    config::model::ApplyProfileValues(*file_, image);
    const config::ops::TransferResult result = config::ops::WriteSettings(
        *target, image, settings, {[this](int percent) { ShowProgress(false, percent); }, {}});
    if (result.code != 0) {
        ShowStatus(QStringLiteral(" ") +
                   QString::fromStdString(MessageText(target->kind, result.code)));
    } else if (result.mismatch) {
        ShowStatus(QStringLiteral(" Chyba zápisu dat."));
    } else {
        ShowStatus(QStringLiteral(" Konfigurace zapsána."));
    }
    // What reached the module is what its column shows now: every step completed was read back.
    const config::model::TransferPlan plan = config::model::PlanFor(settings);
    for (size_t step = 0; step < result.step && step < plan.steps.size(); ++step) {
        if (plan.steps[step].IsLastByte()) {
            const config::model::Setting* setting = plan.steps[step].setting;
            const size_t index = static_cast<size_t>(setting - config::model::Settings().data());
            (*module_)[index] = (*file_)[index];
        }
    }
    FillTable();
}

} // namespace ui::tools
