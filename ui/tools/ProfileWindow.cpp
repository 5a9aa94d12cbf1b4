/*
 * Reads a module's whole configuration and, depending on the mode, saves it to a file, compares it
 * with a file or writes the file's differing values to the module. Start runs once after the
 * window is first shown: except when saving, it opens and checks the file, then reads the module,
 * then lets FillTable set the two side by side. The table's contents, the count of differences and
 * the settings to write all follow from module_ and file_, which stay empty until filled. A table
 * row, a setting's index and its place in the profile values are the same number throughout.
 * Transfers run under heldClose_, which delays a close until they have returned.
 */
#include "ui/tools/ProfileWindow.h"

#include "config/model/HeldValues.h"
#include "config/model/TransferPlan.h"
#include "config/ops/GroupTransfer.h"
#include "config/ops/RecordedWrites.h"
#include "data/SaveFailureText.h"
#include "links/LinkBinding.h"
#include "links/LinkTarget.h"
#include "platform/WholeFile.h"

#include "ui/common/SettingText.h"
#include "ui/tools/FileDialogs.h"
#include "ui/tools/ProgressOnly.h"
#include "ui_ProfileWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace ui::tools {

using ui::common::OutOfRangeReason;
using ui::common::SettingCaption;
using ui::common::SettingValueCaption;

namespace {

// The table's column order as the form lays it out; the sizing, filling and reading of rows all go
// by these numbers.
constexpr int kColumnName = 0;
constexpr int kColumnModule = 1;
constexpr int kColumnFile = 2;
constexpr int kColumnMark = 3;
constexpr int kStatusWidth = 300;

const char* const kDiffers = "liší se";
const char* const kDiffersKept = "liší se, ponechá se";
const char* const kFileFilter = "Konfigurace RT-417 (*.rt417);;Všechny soubory (*)";

QString FileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString DefaultChooser(QWidget* parent, bool saving) {
    return saving ? ChooseFileToSave(parent, QStringLiteral("Uložit konfiguraci"),
                                     QString::fromUtf8(kFileFilter))
                  : ChooseFileToOpen(parent, QStringLiteral("Otevřít konfiguraci"),
                                     QString::fromUtf8(kFileFilter));
}

QString Title(ProfileWindow::Mode mode) {
    // With no default label a compiler can point out a mode added later and not handled; Write
    // leaves the switch for the return at the end.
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

// The values whose texts are the widest a setting can show: the ends of what the windows write,
// what else its registers can hold, and for a one-register setting every value.
std::vector<uint32_t> CandidateValues(const config::model::Setting& setting) {
    // A width of 1 gives (1 << 8) - 1 = 255 and a width of 2 gives 65535. A width of 4 would shift
    // a 32-bit value by 32, which is undefined, so it is given its full range directly.
    const uint32_t registersHold =
        setting.width >= 4 ? 0xFFFFFFFFu : (1u << (8 * setting.width)) - 1;
    std::vector<uint32_t> values{setting.low, setting.high, 0, registersHold};
    // In a one-register setting any single value may have a longer text than the ends of the
    // range, and 256 of them are few enough to try. The counter is wider than a byte so that the
    // loop can pass 0xFF and end.
    if (setting.width == 1) {
        for (uint32_t value = 0; value <= 0xFF; ++value) {
            values.push_back(value);
        }
    }
    return values;
}

// Works by address, so the argument must be the element inside Settings() itself; a copy would
// give a meaningless index.
std::size_t IndexOf(const config::model::Setting& setting) {
    return static_cast<std::size_t>(&setting - config::model::Settings().data());
}

// Only the address and the baud rate can be kept, and each only while its own choice is on. They
// are recognised by the names that serve as keys in the file.
bool IsKeptByChoice(const config::model::Setting& setting, bool keepAddress, bool keepBaud) {
    const std::string_view name = setting.name;
    return (keepAddress && name == "address") || (keepBaud && name == "baud");
}

} // namespace

ProfileWindow::ProfileWindow(Mode mode, QWidget* parent)
    : ToolWindow(parent), ui_(std::make_unique<Ui::ProfileWindow>()), mode_(mode),
      chooseFile_(DefaultChooser), heldClose_(*this) {
    ui_->setupUi(this);
    SetUpWindow();
}

ProfileWindow::~ProfileWindow() = default;

void ProfileWindow::SetUpWindow() {
    setWindowTitle(Title(mode_));
    QTableWidget* table = ui_->settingsTable;
    table->setRowCount(static_cast<int>(config::model::kSettingCount));
    // Every cell gets its item here, hidden columns included, so the rest of the class can call
    // item() on each row and column without testing for null.
    for (int row = 0; row < static_cast<int>(config::model::kSettingCount); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            table->setItem(row, column, new QTableWidgetItem());
        }
        // Named as the settings windows name it; the file's own key in its tooltip.
        const config::model::Setting& setting = config::model::Settings()[static_cast<size_t>(row)];
        QTableWidgetItem* name = table->item(row, kColumnName);
        name->setText(SettingCaption(setting));
        name->setToolTip(QStringLiteral("V souboru: %1").arg(QString::fromUtf8(setting.name)));
    }
    if (mode_ == Mode::Save) {
        table->hideColumn(kColumnFile);
        table->hideColumn(kColumnMark);
    }
    // Comes before the minimum width is taken, because that width is computed from the header's
    // length and needs the columns at their final size.
    SizeColumnsForWidestTexts();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setMinimumWidth(
        std::max(420, table->horizontalHeader()->length() + 2 * table->frameWidth()));
    // The vertical header's length is the height of all rows together, so the table asks for room
    // to show every setting at once.
    table->setMinimumHeight(table->verticalHeader()->length() +
                            table->horizontalHeader()->height() + 4);

    const bool writing = mode_ == Mode::Write;
    for (QWidget* control :
         {static_cast<QWidget*>(ui_->keepAddress), static_cast<QWidget*>(ui_->keepBaud),
          static_cast<QWidget*>(ui_->writeButton)}) {
        control->setVisible(writing);
    }
    if (writing) {
        // A toggled box changes the marks and may leave nothing to write, so the whole table is
        // worked out again. This can happen before the module has been read; FillTable then shows
        // empty cells.
        for (QCheckBox* box : {ui_->keepAddress, ui_->keepBaud}) {
            connect(box, &QCheckBox::toggled, this, [this] { FillTable(); });
        }
        connect(ui_->writeButton, &QPushButton::clicked, this,
                [this] { heldClose_.RunOperation([this] { WriteDifferences(); }); });
    }
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    FinishToolWindow(ui_->statusBar, kStatusWidth, table);
}

void ProfileWindow::SizeColumnsForWidestTexts() {
    // A row that differs is bold: each column is sized for its widest text in bold, the values
    // for the widest a setting's registers can hold, so no text is cut later.
    QTableWidget* table = ui_->settingsTable;
    QFont bold = table->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QString widestMark = QString::fromUtf8(kDiffersKept);
    for (int row = 0; row < static_cast<int>(config::model::kSettingCount); ++row) {
        const config::model::Setting& setting = config::model::Settings()[static_cast<size_t>(row)];
        QString widest;
        // Widths are compared in pixels of the bold font and not by the number of characters,
        // since a shorter text can be the wider one.
        for (const uint32_t value : CandidateValues(setting)) {
            const QString text = SettingValueCaption(setting, value);
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest)) {
                widest = text;
            }
        }
        for (int column : {kColumnModule, kColumnFile}) {
            table->item(row, column)->setText(widest);
        }
        table->item(row, kColumnMark)->setText(widestMark);
        for (int column = 0; column < table->columnCount(); ++column) {
            table->item(row, column)->setFont(bold);
        }
    }
    // Measures the texts and the bold font put in just before; the loop below then takes both out
    // again, leaving only the names. The column widths stay.
    table->resizeColumnsToContents();
    for (int row = 0; row < static_cast<int>(config::model::kSettingCount); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem* item = table->item(row, column);
            item->setFont(table->font());
            if (column != kColumnName) {
                item->setText(QString());
            }
        }
    }
}

void ProfileWindow::FormShow() {
    // A window hidden and shown again must not ask for the file and read the module a second time.
    if (!started_) {
        started_ = true;
        // Once the window is on screen, so that the user sees what the file dialog is for.
        QTimer::singleShot(0, this, [this] { heldClose_.RunOperation([this] { Start(); }); });
    }
}

void ProfileWindow::done(int result) {
    // Nothing here stops a transfer under way: a close asked for meanwhile is held until the
    // operation has ended, so a write is not broken off between its steps.
    if (!heldClose_.HoldDone(result)) {
        QDialog::done(result);
    }
}

// The texts come in the order module, file, mark, without the name. The setting must be a valid
// row, as the items are dereferenced unchecked.
QStringList ProfileWindow::Row(int setting) const {
    const QTableWidget* table = ui_->settingsTable;
    return {table->item(setting, kColumnModule)->text(), table->item(setting, kColumnFile)->text(),
            table->item(setting, kColumnMark)->text()};
}

// The column is counted among the values, not in the table: 0 is the module's, anything else the
// file's.
QString ProfileWindow::ValueTip(int setting, int column) const {
    return ui_->settingsTable->item(setting, column == 0 ? kColumnModule : kColumnFile)->toolTip();
}

void ProfileWindow::ShowProgress(bool reading, int percent) {
    ShowStatus(QString::fromUtf8(reading ? " Probíhá čtení konfigurace z modulu ("
                                         : " Probíhá zápis konfigurace do modulu (") +
               QString::number(percent) + QStringLiteral(" %)"));
    // Paints the new percentage during a transfer that otherwise keeps this thread busy. It also
    // lets a close request in, which done() then holds.
    QCoreApplication::processEvents();
}

void ProfileWindow::Start() {
    if (!PassesConnectionTest()) {
        return;
    }
    // Dereferenced below without a check, which relies on the connection test above.
    const std::optional<links::LinkTarget> target = LinkTarget();
    // A file that cannot be used is refused before anything is sent.
    if (mode_ != Mode::Save && !OpenFile()) {
        return;
    }
    if (!ReadModule(*target)) {
        return;
    }
    // When saving, file_ is empty, so this only shows the module's values and finds no
    // differences.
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
    // Kept in the member because WriteDifferences names the file in the entry it makes for the
    // write.
    filePath_ = path.toStdString();
    file_ = config::model::ReadProfileFile(filePath_, error);
    if (!file_) {
        ShowStatus(QStringLiteral(" Soubor nelze použít: ") + QString::fromStdString(error));
        return false;
    }
    // A comparison takes what a module can hold; a write only what the settings windows write.
    const std::vector<const config::model::Setting*> held = config::model::NotWritable(*file_);
    if (mode_ == Mode::Write && !held.empty()) {
        // Lists every value that cannot be written and not just the first, so the file can be put
        // right in one go.
        QStringList texts;
        for (const config::model::Setting* setting : held) {
            texts << QString::fromStdString(
                config::model::NotWritableText(*setting, (*file_)[IndexOf(*setting)]));
        }
        ShowStatus(QStringLiteral(" Soubor nelze zapsat: ") + texts.join(QStringLiteral(", ")) +
                   QStringLiteral("."));
        // Drops the refused file's values, so that a later FillTable, as after toggling a keep
        // box, does not show them as if they were in use.
        file_.reset();
        return false;
    }
    return true;
}

bool ProfileWindow::ReadModule(const links::LinkTarget& target) {
    // The transfer fills an image that starts out with defaults. module_ is taken from it only
    // after the whole plan has succeeded, so a read that broke off cannot pass defaults for the
    // module's values.
    data::ConfigImage image = data::DefaultImage();
    const config::ops::TransferResult result =
        config::ops::ReadGroup(target, config::model::WholeConfigurationPlan(), image,
                               ProgressOnly([this](int percent) { ShowProgress(true, percent); }));
    if (!result.Ok()) {
        ShowStatus(QStringLiteral(" ") +
                   QString::fromStdString(links::MessageText(target.kind, result.code)));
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
    // module_ holds a value here because Start calls this only after ReadModule has succeeded. The
    // identification and the address go in beside the values to tell which module they came from.
    const std::string text =
        config::model::ProfileText(*module_, "RT-417 " + Record()->ModuleIdent + ", adresa " +
                                                 std::to_string(Record()->ModuleAddress));
    if (!platform::ReplaceWholeFile(path.toStdString(), text, &error)) {
        ShowStatus(QStringLiteral(" Soubor %1 nelze uložit: %2")
                       .arg(FileName(path), QString::fromStdString(data::FileErrorText(error))));
        return;
    }
    ShowStatus(QStringLiteral(" Konfigurace uložena do souboru %1.").arg(FileName(path)));
}

// Returns how many settings differ, those kept by choice included: they stay bold and counted and
// only get another mark. If the address alone differs and is kept, the result is 1 and yet the
// write button is off.
int ProfileWindow::FillTable() {
    QTableWidget* table = ui_->settingsTable;
    int differences = 0;
    for (size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        const int row = static_cast<int>(i);
        // A side not loaded yet gives an empty cell and no tooltip, so the table can be filled at
        // any stage.
        const auto show = [&](int column,
                              const std::optional<config::model::ProfileValues>& values) {
            QTableWidgetItem* item = table->item(row, column);
            item->setText(values ? SettingValueCaption(setting, (*values)[i]) : QString());
            item->setToolTip(values ? OutOfRangeReason(setting, (*values)[i]) : QString());
        };
        show(kColumnModule, module_);
        show(kColumnFile, file_);
        const bool differs = IsDifferent(setting);
        QString mark;
        if (differs) {
            ++differences;
            const bool kept =
                mode_ == Mode::Write &&
                IsKeptByChoice(setting, ui_->keepAddress->isChecked(), ui_->keepBaud->isChecked());
            mark = QString::fromUtf8(kept ? kDiffersKept : kDiffers);
        }
        table->item(row, kColumnMark)->setText(mark);
        // Bold is set from the present state on every pass and not only switched on, so a row
        // loses it once its difference has been written.
        QFont font = table->item(row, kColumnName)->font();
        font.setBold(differs);
        for (int column = 0; column < table->columnCount(); ++column) {
            table->item(row, column)->setFont(font);
        }
    }
    if (mode_ == Mode::Write) {
        ui_->writeButton->setEnabled(!SettingsToWrite().empty());
    }
    return differences;
}

// False until both sides are loaded, so nothing is marked when saving. The setting must be an
// element of Settings() itself, as it is looked up by address and not by its contents.
bool ProfileWindow::IsDifferent(const config::model::Setting& setting) const {
    if (!module_ || !file_) {
        return false;
    }
    // Bits the module does not use are no difference.
    const std::vector<const config::model::Setting*> differing =
        config::model::Differing(*module_, *file_);
    return std::find(differing.begin(), differing.end(), &setting) != differing.end();
}

// Gives what differs and is not kept by choice, and nothing in the other modes or before both
// sides are loaded. The button's state and the write itself both use this list, so they cannot
// disagree.
std::vector<const config::model::Setting*> ProfileWindow::SettingsToWrite() const {
    std::vector<const config::model::Setting*> settings;
    if (!module_ || !file_ || mode_ != Mode::Write) {
        return settings;
    }
    // Collected apart so they can be put at the end: differences in the address, some other
    // setting and the baud rate come out as the other setting, then the address and the baud rate
    // in their table order.
    std::vector<const config::model::Setting*> linkSettings;
    for (size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        if (!IsDifferent(setting) ||
            IsKeptByChoice(setting, ui_->keepAddress->isChecked(), ui_->keepBaud->isChecked())) {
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
    const std::optional<links::LinkTarget> target = LinkTarget();
    const std::vector<const config::model::Setting*> settings = SettingsToWrite();
    // Nothing to write means no plan and no journal entry.
    if (settings.empty()) {
        return;
    }
    // Holds all the file's values, including those kept by choice. What is sent is decided by the
    // plan, which is made from the chosen settings alone.
    data::ConfigImage image = data::DefaultImage();
    config::model::ApplyProfileValues(*file_, image);
    data::ConfigImage before = data::DefaultImage();
    // The module's values as last read, laid out in the same way, to be passed along as the state
    // before the write.
    config::model::ApplyProfileValues(*module_, before);
    const config::model::TransferPlan plan = config::model::PlanFor(settings);
    journal::Write write =
        config::ops::ToolWrite(*Record(), target->address, "config load " + filePath_);
    config::ops::LinkWrites module(*target);
    const config::ops::SettingsWritten recorded = config::ops::WriteSettingsOnRecord(
        module, &write, plan, image, &before,
        ProgressOnly([this](int percent) { ShowProgress(false, percent); }),
        [this, &target](const config::ops::TransferResult& result) {
            // An empty text returned means success. A failure is both shown and returned, the
            // returned text without the space the status bar's starts with. An error code goes
            // before a mismatch.
            std::string failure;
            if (result.code != 0) {
                failure = links::MessageText(target->kind, result.code);
            } else if (result.mismatch) {
                failure = "Chyba zápisu dat.";
            } else {
                ShowStatus(QStringLiteral(" Konfigurace zapsána."));
                return failure;
            }
            ShowStatus(QStringLiteral(" ") + QString::fromStdString(failure));
            return failure;
        });
    // The refusal is shown against the image holding the file's values, and module_ stays as it
    // was read.
    if (!recorded.refused.empty()) {
        ShowRefused(recorded.refused, image);
        return;
    }
    if (!ShowJournalTrouble(recorded.journal)) {
        return;
    }
    const config::ops::TransferResult& result = recorded.transfer;
    // What reached the module is what its column shows now: every step completed was read back.
    for (size_t step = 0; step < result.step && step < plan.steps.size(); ++step) {
        // A setting takes the file's value only when its last byte was written. If a two-register
        // setting has steps 3 and 4 and the transfer broke off with step at 4, only step 3 counts,
        // so the setting keeps its old value here and is still marked as different.
        if (plan.steps[step].IsLastByte()) {
            const config::model::Setting* setting = plan.steps[step].setting;
            const size_t index = static_cast<size_t>(setting - config::model::Settings().data());
            (*module_)[index] = (*file_)[index];
        }
    }
    // Settings that were written lose their marks, and the button goes off when none is left.
    // After a broken-off transfer the remaining ones can be written by pressing it again.
    FillTable();
}

} // namespace ui::tools
