/*
 * Carries simulated modules from their options through to the bytes sent back for a request. Open
 * loads and checks each module's registers and powers it up; from then on Respond finds the
 * addressee, has it carry the request out, draws one fault and encodes the answer, in that order.
 * The module list, fault plan and counters are shared by the callers' threads, so each public
 * member takes the mutex, while Addressee and Log rely on Respond already holding it. All times
 * handed to modules are seconds on a steady clock that began with the bus.
 */
#include "sim/Bus.h"

#include "platform/PrintableText.h"
#include "sim/BusCollision.h"
#include "sim/StateFile.h"

#include "protocol/ModuleCommands.h"

#include <iomanip>

namespace sim {

namespace {

// An index into the encoded answer: the start byte, address, sequence and status take 0-3, so D0
// sits at 4 and D3 at 7.
constexpr std::size_t kDamagedByte = 7; // D3, the value of a register read

} // namespace

Bus::Bus(std::vector<BusModuleOptions> modules, const std::string& stateFile,
         const FaultOptions& faults, std::ostream* log)
    : options_(std::move(modules)), log_(log), start_(std::chrono::steady_clock::now()),
      faults_(faults) {
    // The separate stateFile argument counts only here, for the one default module; modules given
    // in the list bring their own.
    if (options_.empty()) {
        BusModuleOptions one;
        one.stateFile = stateFile;
        options_.push_back(one);
    }
    for (const BusModuleOptions& m : options_) {
        // Same order as options_, so that one index serves both lists in Open. The default Module
        // is a placeholder until Open installs the one with the loaded registers.
        modules_.push_back({Module(), m.stateFile, {}});
    }
}

double Bus::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool Bus::Open(std::string& error) {
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        const BusModuleOptions& given = options_[i];
        RegisterFile registers = FactoryRegisters();
        if (!given.stateFile.empty() &&
            LoadStateFile(given.stateFile, registers, error) == StateLoad::Invalid) {
            return false;
        }
        // Replaced before the save below, so the state file also ends up holding the address and
        // baud index given in the options.
        if (given.address) {
            registers[kRegAddress] = *given.address;
        }
        if (given.baudIndex) {
            registers[kRegBaudIndex] = *given.baudIndex;
        }
        // Written at once, so that a file that cannot be written is found now and not after the
        // first register write has nowhere to go.
        if (!given.stateFile.empty() && !SaveStateFile(given.stateFile, registers, error)) {
            return false;
        }
        // Taken only to install the module; loading and saving the file above run without holding
        // up other threads.
        std::lock_guard<std::mutex> lock(mutex_);
        modules_[i].module = Module(registers);
        modules_[i].module.PowerUp(Now());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        // Each pair is compared once. This waits until every module is powered up, because an
        // address or rate left out of the options is known only from the registers. The same
        // address at two different baud rates passes.
        for (std::size_t j = 0; j < i; ++j) {
            const Module& a = modules_[i].module;
            const Module& b = modules_[j].module;
            if (a.Address() == b.Address() && a.BaudIndex() == b.BaudIndex()) {
                error = "two modules at address " + std::to_string(a.Address()) +
                        " and baud index " + std::to_string(a.BaudIndex());
                return false;
            }
        }
    }
    return true;
}

// A failed file does not stop the loop, so the remaining modules are still saved. With several
// failures, error holds the last one.
bool Bus::Save(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool saved = true;
    for (const BusModule& m : modules_) {
        std::string moduleError;
        if (!m.stateFile.empty() &&
            !SaveStateFile(m.stateFile, m.module.Registers(), moduleError)) {
            error = moduleError;
            saved = false;
        }
    }
    return saved;
}

void Bus::CountBadFrame() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counters_.badFrames;
}

void Bus::Tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (BusModule& m : modules_) {
        m.module.Tick(Now());
    }
}

// Call with mutex_ held; the pointer is good only while it stays held, since AddModule can move
// the list's elements. A baud rate mismatch does not end the search: with address 1 at both 9600
// and 19200 Bd, a request at 19200 passes over the first module and reaches the second. A miss
// counts once per request, as wrongBaud if at least one module had the address.
Bus::BusModule* Bus::Addressee(uint8_t address, std::optional<uint32_t> lineBaud) {
    bool atAddress = false;
    for (BusModule& m : modules_) {
        if (m.module.Address() != address) {
            continue;
        }
        atAddress = true;
        // At another baud rate a real module would hear only noise.
        const uint8_t index = m.module.BaudIndex();
        // Without a line rate, as over UDP, the first module at the address is taken. The index is
        // checked against the table size before the lookup.
        if (!lineBaud ||
            (index < kBaudIndexCount && *lineBaud == config::model::BaudRateFromIndex(index))) {
            return &m;
        }
    }
    if (atAddress) {
        ++counters_.wrongBaud;
    } else {
        ++counters_.otherAddress;
    }
    return nullptr;
}

std::optional<BusReply> Bus::Respond(const protocol::RequestFrame& request,
                                     std::optional<uint32_t> lineBaud) {
    std::lock_guard<std::mutex> lock(mutex_);
    BusModule* addressee = Addressee(request.address, lineBaud);
    // A muted command ends here: the module does not carry it out, no fault is drawn and nothing
    // is counted as answered or logged.
    if (addressee == nullptr || addressee->mutedCommands.count(request.command) != 0) {
        return std::nullopt;
    }
    protocol::AnswerFrame answer = addressee->module.Answer(request, Now());
    ++counters_.answered;
    // Every other module at that address and rate hears the request too and answers with it.
    std::vector<protocol::AnswerBytes> colliding;
    for (BusModule& m : modules_) {
        if (&m != addressee && m.module.Address() == addressee->module.Address() &&
            m.module.BaudIndex() == addressee->module.BaudIndex() &&
            m.mutedCommands.count(request.command) == 0) {
            colliding.push_back(protocol::EncodeAnswer(m.module.Answer(request, Now())));
        }
    }
    if (request.command == protocol::kCmdRegisterWrite && answer.status == protocol::kModuleDone &&
        !addressee->stateFile.empty()) {
        // Saved at once, so that a module killed without warning keeps what it confirmed.
        std::string error;
        if (!SaveStateFile(addressee->stateFile, addressee->module.Registers(), error) && log_) {
            *log_ << "state file: " << platform::Printable(error) << '\n';
        }
    }
    // Drawn after the module has acted, so a spoilt or dropped answer still leaves the request's
    // effect behind. Muted and unaddressed requests never get here and so do not advance an
    // every:N plan.
    const Fault fault = faults_.Next();
    ++counters_.faults[static_cast<std::size_t>(fault)];
    // Logged before the fault is applied: the line shows the answer as the module gave it, with
    // the fault's name beside it.
    Log(request, answer, fault);

    BusReply reply;
    switch (fault) {
    case Fault::Drop:
        return std::nullopt;
    case Fault::Late:
        reply.delay = std::chrono::milliseconds(faults_.Options().lateMilliseconds);
        break;
    case Fault::WrongSequence:
        // Wraps in one byte, so 255 becomes 0.
        answer.sequence = static_cast<uint8_t>(answer.sequence + 1);
        break;
    case Fault::WrongAddress:
        answer.address = static_cast<uint8_t>(answer.address + 1);
        break;
    case Fault::None:
    case Fault::BadCrc:
        break;
    }
    // Encoded after the sequence or address was changed, so the CRC matches the altered frame and
    // DecodeAnswer gets past the CRC check to report WrongSequence or WrongAddress. With more than
    // one colliding module, each is merged into the result of the merge before it.
    reply.bytes = protocol::EncodeAnswer(answer);
    for (const protocol::AnswerBytes& other : colliding) {
        reply.bytes = CollidedAnswer(reply.bytes, other);
    }
    // Has to follow the encoding, or the CRC would be computed over the damaged byte and match.
    // XOR with a nonzero mask changes whatever value is there, for example 0x01 to 0x5B.
    if (fault == Fault::BadCrc) {
        // A damaged data byte rather than a damaged CRC: a driver that skipped the check would
        // then take a wrong value, which a test can see.
        reply.bytes[kDamagedByte] ^= 0x5A;
    }
    return reply;
}

// Call with mutex_ held, which also keeps lines from two threads apart. The bytes are cast to
// unsigned because a stream would print a uint8_t as a character.
void Bus::Log(const protocol::RequestFrame& request, const protocol::AnswerFrame& answer,
              Fault fault) {
    if (log_ == nullptr) {
        return;
    }
    std::ostream& out = *log_;
    const auto flags = out.flags();
    out << std::fixed << std::setprecision(3) << Now() << " adr " << unsigned(request.address)
        << " seq " << unsigned(request.sequence) << " cmd " << unsigned(request.command) << " idx "
        << unsigned(request.index) << " d" << std::hex << std::setfill('0');
    for (uint8_t b : request.d) {
        // The width applies to one output only and has to be set again for each byte.
        out << ' ' << std::setw(2) << unsigned(b);
    }
    out << " -> status " << std::dec << unsigned(answer.status) << " d" << std::hex;
    for (uint8_t b : answer.d) {
        out << ' ' << std::setw(2) << unsigned(b);
    }
    out << std::dec;
    if (fault != Fault::None) {
        out << " [" << FaultName(fault) << ']';
    }
    out << std::endl;
    out.flags(flags);
}

// As in the other accessors that take a place, at() throws std::out_of_range when there is no such
// module.
uint8_t Bus::Register(uint8_t reg, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Register(reg);
}

void Bus::SetRegister(uint8_t reg, uint8_t value, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.SetRegister(reg, value);
}

RegisterFile Bus::Registers(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Registers();
}

uint32_t Bus::StatusWord(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.StatusWord();
}

void Bus::SetStatusWord(uint32_t status, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.SetStatusWord(status);
}

uint8_t Bus::WrittenOutputs(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.WrittenOutputs();
}

uint8_t Bus::Outputs(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Outputs(Now());
}

uint8_t Bus::Inputs(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Inputs(Now());
}

// The address the module answers at now, which can differ from register 63 after a write, until
// the next power-up.
uint8_t Bus::ActiveAddress(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Address();
}

uint8_t Bus::ActiveBaudIndex(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.BaudIndex();
}

void Bus::SetFaults(const FaultOptions& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.SetOptions(faults);
}

void Bus::PinFrequency(std::optional<double> hertz, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.PinFrequency(hertz);
}

void Bus::PinInputs(std::optional<uint8_t> raw, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.PinInputs(raw);
}

void Bus::MuteCommand(uint8_t command, bool muted, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<uint8_t>& commands = modules_.at(module).mutedCommands;
    if (muted) {
        commands.insert(command);
    } else {
        commands.erase(command);
    }
}

void Bus::PowerCycle() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (BusModule& m : modules_) {
        m.module.PowerUp(Now());
    }
}

// The new module has no state file, so its registers last only as long as the bus. No check for a
// shared address is made here, unlike in Open: joining at an address in use is how a collision is
// set up.
std::size_t Bus::AddModule() {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.push_back({Module(), {}, {}});
    modules_.back().module.PowerUp(Now());
    return modules_.size() - 1;
}

std::size_t Bus::RestartModules(uint8_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t restarted = 0;
    for (BusModule& m : modules_) {
        // Matched on the address in use before the restart. A module at 1 whose register 63 now
        // holds 7 is found with address 1 and answers at 7 afterwards.
        if (m.module.Address() == address) {
            m.module.PowerUp(Now());
            ++restarted;
        }
    }
    return restarted;
}

std::size_t Bus::ModuleCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.size();
}

SimulatorCounters Bus::Counters() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

} // namespace sim
