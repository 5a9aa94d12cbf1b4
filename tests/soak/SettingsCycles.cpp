/*
 * Puts random values through each settings dialog and checks that the window and the module's
 * registers agree. A table of three descriptions holds what differs between dialogs: how to draw
 * values, how to type them and which registers they fill. SoakWrite goes from a random image
 * through the window's fields into the module; SoakRead goes from random registers in the module
 * into the window's working image. Both press the button until it succeeds or the attempts run
 * out, and then compare register by register through the same mapping, so an error in that mapping
 * affects both directions.
 */
#include "tests/soak/SettingsCycles.h"

#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <sstream>

namespace {

// The leading space and the full stop belong to the text, since Judge compares the whole status.
const QString kWritten = QString::fromUtf8(" Konfigurace zapsána.");
const QString kRead = QString::fromUtf8(" Konfigurace přečtena.");

// Both bounds can be drawn: 0 and 8 give nine different values.
uint32_t RandomIn(std::mt19937& random, uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random);
}

// A number as a user may type it: in decimal or in hexadecimal after "$".
QString TypedNumber(uint32_t value, std::mt19937& random) {
    // 255 is typed as "255" or as "$FF", so both ways of entering a number get used.
    return RandomIn(random, 0, 1) == 0 ? QString::number(value)
                                       : QLatin1Char('$') + QString::number(value, 16).toUpper();
}

// The widget is looked up by its object name, so the names in the descriptions must follow those
// in the dialogs.
void SetEdit(QWidget& dialog, const QString& name, const QString& text) {
    dialog.findChild<QLineEdit*>(name)->setText(text);
}

// Checking one radio button of an exclusive group releases its partner, so the other one needs no
// call.
void Check(QWidget& dialog, const char* name) {
    dialog.findChild<QRadioButton*>(name)->setChecked(true);
}

// Bytes 0 .. count-1 of a value, each to its register from first on.
void AppendBytes(std::vector<RegisterByte>& out, uint8_t first, uint32_t value, int count) {
    // The low byte goes first: 1000 is 0x03E8, so with first = 2 register 2 gets 232 and register
    // 3 gets 3.
    for (int i = 0; i < count; ++i) {
        out.push_back({static_cast<uint8_t>(first + i), static_cast<uint8_t>(value >> (8 * i))});
    }
}

SettingsDialogUnderSoak AddressDialog() {
    SettingsDialogUnderSoak d;
    d.name = "TForm12";
    d.create = [] { return std::make_unique<ui::settings::TForm12>(); };
    d.randomise = [](std::mt19937& random, data::ConfigImage& image) {
        image.Address = static_cast<uint8_t>(RandomIn(random, 0, 255));
        image.BaudIndex = static_cast<uint8_t>(RandomIn(random, 0, 8));
    };
    d.type = [](ui::settings::SettingsDialog& dialog, const data::ConfigImage& image,
                std::mt19937& random) {
        SetEdit(dialog, "Edit1", TypedNumber(image.Address, random));
        // The index is a position in the combo box, which therefore needs entries 0 to 8, the
        // range drawn above.
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(image.BaudIndex);
    };
    d.registers = [](const data::ConfigImage& image) {
        return std::vector<RegisterByte>{{63, image.Address}, {62, image.BaudIndex}};
    };
    return d;
}

SettingsDialogUnderSoak DigitalIoDialog() {
    // One row ties eight consecutive check boxes to a field of the image and to a register; the
    // pointer to member lets the three functions below share one loop over the rows.
    struct Group {
        int firstBox;
        uint32_t data::ConfigImage::*mask;
        uint8_t reg;
    };
    // Being static, the table outlives this call; the lambdas that use it run long after the
    // function has returned.
    static constexpr Group kGroups[] = {
        {65, &data::ConfigImage::DoutInitial, 32},
        {1, &data::ConfigImage::DinNegation, 33},
        {33, &data::ConfigImage::DoutNegation, 34},
    };
    SettingsDialogUnderSoak d;
    d.name = "TForm14";
    d.create = [] { return std::make_unique<ui::settings::TForm14>(); };
    d.randomise = [](std::mt19937& random, data::ConfigImage& image) {
        for (const Group& group : kGroups) {
            // The field has 32 bits, but eight boxes and one register byte carry it, so a value
            // above 255 could not survive the round trip.
            image.*group.mask = RandomIn(random, 0, 255);
        }
    };
    d.type = [](ui::settings::SettingsDialog& dialog, const data::ConfigImage& image,
                std::mt19937&) {
        for (const Group& group : kGroups) {
            for (int n = 0; n < 8; ++n) {
                // Bit n belongs to box firstBox + n: for the first row, bit 0 is CheckBox65 and
                // bit 7 CheckBox72.
                dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(group.firstBox + n))
                    ->setChecked((image.*group.mask >> n) & 1);
            }
        }
    };
    d.registers = [](const data::ConfigImage& image) {
        std::vector<RegisterByte> out;
        for (const Group& group : kGroups) {
            out.push_back({group.reg, static_cast<uint8_t>(image.*group.mask)});
        }
        return out;
    };
    return d;
}

SettingsDialogUnderSoak FrequencyDialog() {
    // Per output: the function's radio buttons (digital output, comparator) and the edit boxes
    // of the activation and deactivation limits.
    struct Output {
        const char* digital;
        const char* comparator;
        const char* act;
        const char* deact;
    };
    // The row number is the index into OutFunction, ActLimit and DeactLimit. The button names do
    // not run in that order, as the first output has buttons 8 and 9, so they are listed and not
    // computed.
    static constexpr Output kOutputs[] = {
        {"RadioButton8", "RadioButton9", "Edit3", "Edit4"},
        {"RadioButton3", "RadioButton4", "Edit5", "Edit6"},
        {"RadioButton5", "RadioButton6", "Edit7", "Edit8"},
    };
    SettingsDialogUnderSoak d;
    d.name = "TForm4";
    d.create = [] { return std::make_unique<ui::settings::TForm4>(); };
    d.randomise = [](std::mt19937& random, data::ConfigImage& image) {
        image.FreqRange = static_cast<uint8_t>(RandomIn(random, 0, 1));
        // The lower bound of 1 keeps zero out of both values.
        image.K1 = static_cast<uint16_t>(RandomIn(random, 1, 1000));
        image.K2 = static_cast<uint16_t>(RandomIn(random, 1, 1000));
        for (int i = 0; i < 3; ++i) {
            image.OutFunction[i] = static_cast<uint8_t>(RandomIn(random, 0, 1));
            // 8388607 is 2^23 - 1, so each limit fits the three register bytes it gets below, with
            // the top bit clear.
            image.ActLimit[i] = RandomIn(random, 0, 8388607);
            image.DeactLimit[i] = RandomIn(random, 0, 8388607);
        }
    };
    d.type = [](ui::settings::SettingsDialog& dialog, const data::ConfigImage& image,
                std::mt19937& random) {
        Check(dialog, image.FreqRange ? "RadioButton2" : "RadioButton1");
        SetEdit(dialog, "Edit1", TypedNumber(image.K1, random));
        SetEdit(dialog, "Edit2", TypedNumber(image.K2, random));
        for (int i = 0; i < 3; ++i) {
            const Output& output = kOutputs[i];
            Check(dialog, image.OutFunction[i] ? output.comparator : output.digital);
            SetEdit(dialog, output.act, TypedNumber(image.ActLimit[i], random));
            SetEdit(dialog, output.deact, TypedNumber(image.DeactLimit[i], random));
        }
    };
    d.registers = [](const data::ConfigImage& image) {
        std::vector<RegisterByte> out;
        // Registers 1, 4, 7 and 9 are left out of the list, so the cycles neither fill nor compare
        // them.
        AppendBytes(out, 0, image.FreqRange, 1);
        AppendBytes(out, 2, image.K1, 2);
        AppendBytes(out, 5, image.K2, 2);
        for (uint8_t i = 0; i < 3; ++i) {
            // Each output has a block of eight registers: for i = 1 the function is in 16, the
            // deactivation limit in 18 to 20 and the activation limit in 21 to 23. The
            // deactivation limit comes first here, the reverse of the edit boxes.
            const auto block = static_cast<uint8_t>(8 * i);
            AppendBytes(out, 8 + block, image.OutFunction[i], 1);
            AppendBytes(out, 10 + block, image.DeactLimit[i], 3);
            AppendBytes(out, 13 + block, image.ActLimit[i], 3);
        }
        return out;
    };
    return d;
}

// Compares the module's registers with the dialog's bytes; true when all agree.
bool ModuleHolds(SoakSession& session, const std::vector<RegisterByte>& expected,
                 std::string& differences) {
    std::ostringstream out;
    for (const RegisterByte& byte : expected) {
        // The register is taken from the simulator itself and not over the link, so the comparison
        // cannot fail through a spoilt answer.
        const uint8_t held = session.Module()->Register(byte.reg);
        if (held != byte.value) {
            // Without the conversion to int, the stream would print the bytes as characters.
            out << " register " << int(byte.reg) << ": module " << int(held) << ", dialog "
                << int(byte.value) << ';';
        }
    }
    // Each entry starts with a space, so callers can append the text straight after their own
    // words; an empty text means agreement.
    differences = out.str();
    return differences.empty();
}

std::unique_ptr<ui::settings::SettingsDialog> OpenDialog(SoakSession& session,
                                                         const SettingsDialogUnderSoak& dialog) {
    std::unique_ptr<ui::settings::SettingsDialog> window = dialog.create();
    // The window receives pointers to the session's record and link, so it must be gone before the
    // session is.
    window->SetData(&session.Data());
    window->SetLink(&session.Link());
    window->show();
    return window;
}

// A read that found values the window cannot write back (random writes leave such values)
// names them after the success text; it is still a read that succeeded.
QString ReadNamingHeldValuesAsRead(const QString& status, const QString& successText) {
    const QString heldPrefix = QString::fromUtf8(" Konfigurace přečtena, okno nezapíše zpět: ");
    // The test of the success text limits this to reads; a write's status passes through
    // unchanged. What follows the prefix is dropped, so Judge can compare the status with the
    // plain success text.
    if (successText == QString::fromUtf8(" Konfigurace přečtena.") &&
        status.startsWith(heldPrefix)) {
        return successText;
    }
    return status;
}

// Presses a button of the window, again after each failure, at most attempts times; true when
// the window showed the success text.
bool PressUntilDone(SoakSession& session, ui::settings::SettingsDialog& window,
                    const std::string& operation, const char* button, const QString& successText,
                    int attempts) {
    // Each press is judged by itself: success at the third press adds two failures and one success
    // to the tally. With attempts of 0 nothing is pressed and the result is false.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        {
            const Watchdog::Operation watched(session.Guard(), operation);
            window.findChild<QPushButton*>(button)->click();
        }
        if (session.Judge(operation, ReadNamingHeldValuesAsRead(window.StatusText(), successText),
                          successText)) {
            return true;
        }
    }
    // Running out of attempts is no test failure here, since the simulator spoils answers on
    // purpose; the test requires at the end that each operation succeeded at least once.
    return false;
}

} // namespace

const std::vector<SettingsDialogUnderSoak>& SettingsDialogsUnderSoak() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SettingsDialogUnderSoak> dialogs = {AddressDialog(), DigitalIoDialog(),
                                                                 FrequencyDialog()};
    return dialogs;
}

void SoakWrite(SoakSession& session, const SettingsDialogUnderSoak& dialog, int attempts) {
    const std::string operation = WriteOperation(dialog);
    const std::unique_ptr<ui::settings::SettingsDialog> window = OpenDialog(session, dialog);
    // Fields that belong to other dialogs keep their defaults; they do not matter, as the
    // comparison covers this dialog's registers alone.
    data::ConfigImage typed = data::DefaultImage();
    dialog.randomise(session.Random(), typed);
    dialog.type(*window, typed, session.Random());
    if (!PressUntilDone(session, *window, operation, "Button1", kWritten, attempts)) {
        // A write that broke off may have changed some registers and not others, so there is no
        // defined state to compare with.
        return;
    }
    std::string differences;
    if (!ModuleHolds(session, dialog.registers(typed), differences)) {
        session.Mismatch(operation, "completed write, but" + differences);
    }
}

void SoakRead(SoakSession& session, const SettingsDialogUnderSoak& dialog, int attempts) {
    const std::string operation = ReadOperation(dialog);
    // The default image serves just to obtain the register numbers; its values are ignored.
    for (const RegisterByte& byte : dialog.registers(data::DefaultImage())) {
        // Any byte can come up, also one that randomise never draws, such as 200 in register 62,
        // where it stops at 8. Such reads are why the longer success text has to be accepted.
        session.Module()->SetRegister(byte.reg, static_cast<uint8_t>(session.Random()()));
    }
    const std::unique_ptr<ui::settings::SettingsDialog> window = OpenDialog(session, dialog);
    if (!PressUntilDone(session, *window, operation, "Button2", kRead, attempts)) {
        return;
    }
    std::string differences;
    // The working image is turned back into register bytes and compared with the module, which
    // still holds the random bytes because a read changes none of them.
    if (!ModuleHolds(session, dialog.registers(window->WorkingImage()), differences)) {
        session.Mismatch(operation,
                         "completed read, but the working image disagrees:" + differences);
    }
}
