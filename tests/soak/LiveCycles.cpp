/*
 * Drives each live-value window through repeated polls or writes and compares what it shows, or
 * what it wrote, with the simulator's state. A cycle keeps one window open, so the texts taken
 * before a poll are those the previous poll left. The order within a round matters: note the old
 * texts, set a random state in the simulator, run the operation under the watchdog, then let the
 * session judge the status. That verdict selects the comparison: new texts after a good poll, old
 * ones (or, for the frequency window, a partly updated set) after a failed one. Random numbers,
 * link, tally and watchdog are shared through the session.
 */
#include "tests/soak/LiveCycles.h"

#include "data/ModuleDecimal.h"
#include "links/ModuleTransaction.h"
#include "sim/Module.h"
#include "tests/support/WindowText.h"
#include "ui/live/OkamDIN.h"
#include "ui/live/OkamDOUT.h"
#include "ui/live/OkamFrek.h"
#include "ui/live/StatReg.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>

#include <cmath>
#include <vector>

namespace {

using Texts = std::vector<QString>;

// Each text is followed by a space, the last one too, so the messages below continue with "instead
// of" or "expected" without one of their own.
std::string Joined(const Texts& texts) {
    std::string out;
    for (const QString& text : texts) {
        out += text.toStdString() + ' ';
    }
    return out;
}

// The lowest bit comes first: word 5 with 4 bits gives "1", "0", "1", "0". The label texts are
// compared with this by position.
Texts BitTexts(uint32_t word, int bits) {
    Texts texts;
    for (int bit = 0; bit < bits; ++bit) {
        texts.push_back((word >> bit) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return texts;
}

// One poll of a window: after a good one it must show what the simulator holds now, after a
// failed one what it showed before.
void CheckBitsPoll(SoakSession& session, const std::string& operation, const QString& status,
                   const Texts& before, const Texts& shown, const Texts& expected) {
    // Judge also counts the operation in the tally, so it is called once per poll and its result
    // kept.
    const bool good = session.Judge(operation, status, SoakSession::OkText());
    const Texts& wanted = good ? expected : before;
    if (shown != wanted) {
        session.Mismatch(operation, (good ? "good poll shows " : "failed poll changed to ") +
                                        Joined(shown) + "instead of " + Joined(wanted));
    }
}

// The three panels' texts for the module's registers with its frequency pinned, from the
// simulator's own model of the module.
Texts FrequencyPanelTexts(const sim::RegisterFile& registers, double hertz) {
    // A second module, built from the same registers, is asked directly and not over the link, so
    // the expected texts do not depend on an exchange that may have been spoilt.
    sim::Module model(registers);
    model.PinFrequency(hertz);
    const std::string separator = QLocale::system().decimalPoint().toStdString();
    Texts texts;
    // This order must stay that of Panel1 to Panel3 in PanelTexts, since the two lists are
    // compared by position.
    for (uint8_t index :
         {protocol::kLiveFrequency, protocol::kLivePeriod, protocol::kLiveConverted}) {
        protocol::RequestFrame request;
        request.command = protocol::kCmdReadLive;
        request.index = index;
        const auto d = model.Answer(request, 0.0).d;
        texts.push_back(
            QString::fromStdString(data::ModuleDecimalText(d[1], d[2], d[3], d[4], separator)));
    }
    return texts;
}

// Frequency, period and converted value as the window shows them.
Texts PanelTexts(const QWidget& window) {
    return {testsupport::TextOf(window, "Panel1"), testsupport::TextOf(window, "Panel2"),
            testsupport::TextOf(window, "Panel3")};
}

// After a failed poll the panels read before the failure are new, the others as they were.
bool IsPartialUpdate(const Texts& shown, const Texts& before, const Texts& expected) {
    // Tries 0, 1 and 2 new panels, in reading order. With 1, the candidate is the new frequency
    // followed by the old period and converted value. A full set of 3 is not tried: a poll that
    // failed cannot have read everything.
    for (size_t updated = 0; updated < shown.size(); ++updated) {
        Texts candidate(expected.begin(), expected.begin() + updated);
        candidate.insert(candidate.end(), before.begin() + updated, before.end());
        if (shown == candidate) {
            return true;
        }
    }
    return false;
}

// Takes one number from the session's shared generator, so an added or removed call shifts the
// random values of everything that runs later.
uint32_t RandomWord(SoakSession& session) {
    return static_cast<uint32_t>(session.Random()());
}

} // namespace

void SoakFrequencyWindow(SoakSession& session, int polls) {
    const std::string operation = "TForm3 Timer1Timer";
    // A K2 of 0 leaves the converted value undefined; the tool never writes it, but a random
    // read cycle or a write cut short may leave it in the registers.
    if (session.Module()->Register(5) == 0 && session.Module()->Register(6) == 0) {
        // Register 5 is the low byte of the two-byte value and 6 its high byte, so this makes the
        // value 1.
        session.Module()->SetRegister(5, 1);
    }
    ui::live::TForm3 window;
    testsupport::Open(window, session.Link());
    for (int poll = 0; poll < polls; ++poll) {
        // Must be read before the poll; afterwards there is nothing left to compare a failed poll
        // with.
        const Texts before = PanelTexts(window);
        // Up to 100 kHz with up to three places.
        const double hertz = (RandomWord(session) % 1000000) / std::pow(10.0, 1 + poll % 3);
        // The divisor runs through 10, 100 and 1000: a remainder of 123456 gives 12345.6 Hz in the
        // first poll, 1234.56 in the second, 123.456 in the third, and the fourth starts again
        // with tenths.
        session.Module()->PinFrequency(hertz);
        {
            // The inner block ends the watch right after the poll, so the work of the checks is
            // not counted as part of the operation.
            const Watchdog::Operation watched(session.Guard(), operation);
            window.Timer1Timer();
        }
        const Texts expected = FrequencyPanelTexts(session.Module()->Registers(), hertz);
        const Texts shown = PanelTexts(window);
        const bool good = session.Judge(operation, window.StatusText(), SoakSession::OkText());
        // A good poll must match in all three panels. The frequency window reads them one after
        // another, so a failure may leave the first ones new, which CheckBitsPoll would reject.
        if (good ? shown != expected : !IsPartialUpdate(shown, before, expected)) {
            session.Mismatch(operation, "at " + std::to_string(hertz) + " Hz shows " +
                                            Joined(shown) + "expected " + Joined(expected) +
                                            (good ? "" : "or part of it after " + Joined(before)));
        }
    }
}

void SoakInputsWindow(SoakSession& session, int polls) {
    const std::string operation = "TForm11 Timer1Timer";
    ui::live::TForm11 window;
    testsupport::Open(window, session.Link());
    for (int poll = 0; poll < polls; ++poll) {
        const Texts before = testsupport::LabelTexts(window, 33, 8);
        // The cast keeps the low eight bits of the random word, one for each input.
        session.Module()->PinInputs(static_cast<uint8_t>(RandomWord(session)));
        {
            const Watchdog::Operation watched(session.Guard(), operation);
            window.Timer1Timer();
        }
        CheckBitsPoll(session, operation, window.StatusText(), before,
                      testsupport::LabelTexts(window, 33, 8),
                      BitTexts(session.Module()->Inputs(), 8));
    }
}

void SoakStatusRegisterWindow(SoakSession& session, int polls) {
    const std::string pollOperation = "TForm15 Timer1Timer";
    const std::string clearOperation = "TForm15 Button2Click";
    ui::live::TForm15 window;
    testsupport::Open(window, session.Link());
    for (int poll = 0; poll < polls; ++poll) {
        const Texts before = testsupport::LabelTexts(window, 33, 32);
        const uint32_t word = RandomWord(session);
        session.Module()->SetStatusWord(word);
        {
            const Watchdog::Operation watched(session.Guard(), pollOperation);
            window.Timer1Timer();
        }
        // This window shows 32 bits, so the random word is used uncut both in the module and in
        // the expected texts.
        CheckBitsPoll(session, pollOperation, window.StatusText(), before,
                      testsupport::LabelTexts(window, 33, 32), BitTexts(word, 32));
        // A good clear shows nothing, so it can be told from a failed one only after a good
        // poll, whose text it must leave standing.
        if (window.StatusText() != SoakSession::OkText()) {
            continue;
        }
        {
            const Watchdog::Operation watched(session.Guard(), clearOperation);
            window.findChild<QPushButton*>("Button2")->click();
        }
        // The status word is checked after a good clear alone: when the clear fails, its answer
        // may have been lost after the module had acted, so either state is possible.
        if (session.Judge(clearOperation, window.StatusText(), SoakSession::OkText()) &&
            session.Module()->StatusWord() != 0) {
            session.Mismatch(clearOperation, "good clear, but the status word is " +
                                                 std::to_string(session.Module()->StatusWord()));
        }
    }
}

void SoakOutputsWindow(SoakSession& session, int writes) {
    const std::string operation = "TForm9 Button1Click";
    ui::live::TForm9 window;
    testsupport::Open(window, session.Link());
    for (int write = 0; write < writes; ++write) {
        const auto outputs = static_cast<uint8_t>(RandomWord(session));
        for (int n = 0; n < 8; ++n) {
            // Bit 0 goes to CheckBox1 and bit 7 to CheckBox8: outputs of 5 tick boxes 1 and 3. The
            // other boxes are cleared explicitly, because the window still holds the ticks of the
            // previous write.
            window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n + 1))
                ->setChecked((outputs >> n) & 1);
        }
        {
            const Watchdog::Operation watched(session.Guard(), operation);
            window.findChild<QPushButton*>("Button1")->click();
        }
        // A write that failed may or may not have reached the module, so the outputs are compared
        // only after the success text.
        if (session.Judge(operation, window.StatusText(), QString::fromUtf8(" Data zapsána")) &&
            session.Module()->WrittenOutputs() != outputs) {
            session.Mismatch(operation, "wrote " + std::to_string(outputs) + ", module holds " +
                                            std::to_string(session.Module()->WrittenOutputs()));
        }
    }
}
