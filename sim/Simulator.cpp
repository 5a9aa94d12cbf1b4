#include "sim/Simulator.h"

#include "sim/BusCollision.h"
#include "sim/PrintableText.h"
#include "sim/StateFile.h"

#include "protocol/ModuleCommands.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>

namespace sim {

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(100);
constexpr std::size_t kDamagedByte = 7; // D3, the value of a register read

bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

} // namespace

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), start_(std::chrono::steady_clock::now()),
      faults_(options_.faults) {
    if (options_.modules.empty()) {
        BusModuleOptions one;
        one.stateFile = options_.stateFile;
        options_.modules.push_back(one);
    }
    for (const BusModuleOptions& m : options_.modules) {
        modules_.push_back({Module(), m.stateFile, {}});
    }
}

double Simulator::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool Simulator::Open(std::string& error) {
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        const BusModuleOptions& given = options_.modules[i];
        RegisterFile registers = FactoryRegisters();
        if (!given.stateFile.empty() &&
            LoadStateFile(given.stateFile, registers, error) == StateLoad::Invalid) {
            return false;
        }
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
        std::lock_guard<std::mutex> lock(mutex_);
        modules_[i].module = Module(registers);
        modules_[i].module.PowerUp(Now());
    }
    for (std::size_t i = 0; i < modules_.size(); ++i) {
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
    if (!options_.udp && !options_.pty) {
        error = "neither UDP nor a pseudo-terminal to serve";
        return false;
    }
    if (options_.udp && !udp_.Open(options_.udpAddress, options_.udpPort, error)) {
        return false;
    }
    return !options_.pty || pty_.Open(options_.ptyLink, error);
}

void Simulator::Wake() {
    if (options_.udp) {
        udp_.Nudge();
    }
}

bool Simulator::Save(std::string& error) {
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

bool Simulator::Run(int stopFd, std::string& error) {
    nextTick_ = std::chrono::steady_clock::now() + kTickInterval;
    return options_.pty ? RunPolling(stopFd, error) : RunUdpOnly(stopFd, error);
}

// With UDP alone the wait is the receive itself: one system call per transaction fewer than
// poll() and then a receive, on the path every transaction takes.
bool Simulator::RunUdpOnly(int stopFd, std::string& error) {
    int timeoutMs = -1;
    while (true) {
        const int wanted = PollTimeout();
        if (wanted != timeoutMs) {
            udp_.SetReceiveTimeout(wanted);
            timeoutMs = wanted;
        }
        const Received received = ServeUdp(true);
        const int receiveError = errno;
        SendDue();
        if (received != Received::Request || std::chrono::steady_clock::now() >= nextTick_) {
            if (Readable(stopFd)) {
                return true;
            }
            TickModule();
        }
        if (received == Received::Nothing && receiveError != EAGAIN &&
            receiveError != EWOULDBLOCK && receiveError != EINTR) {
            error = std::string("UDP: ") + std::strerror(receiveError);
            return false;
        }
    }
}

bool Simulator::RunPolling(int stopFd, std::string& error) {
    while (true) {
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        fds[count++] = {stopFd, POLLIN, 0};
        const nfds_t udpSlot = options_.udp ? count++ : 0;
        if (options_.udp) {
            fds[udpSlot] = {udp_.Fd(), POLLIN, 0};
        }
        const nfds_t ptySlot = count++;
        fds[ptySlot] = {pty_.Fd(), POLLIN, 0};
        const int ready = ::poll(fds.data(), count, PollTimeout());
        if (ready < 0 && errno != EINTR) {
            error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
        if (fds[0].revents != 0) {
            return true;
        }
        if (options_.udp && fds[udpSlot].revents != 0) {
            ServeUdp(false);
        }
        if (fds[ptySlot].revents != 0 && !ServePty(error)) {
            return false;
        }
        SendDue();
        TickModule();
    }
}

void Simulator::TickModule() {
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextTick_) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (BusModule& m : modules_) {
            m.module.Tick(Now());
        }
        nextTick_ = now + kTickInterval;
    }
}

int Simulator::PollTimeout() const {
    auto wait = std::chrono::milliseconds(kTickInterval);
    const auto now = std::chrono::steady_clock::now();
    for (const Outgoing& outgoing : late_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::max(outgoing.due - now, std::chrono::steady_clock::duration::zero()));
        wait = std::min(wait, left);
    }
    return static_cast<int>(wait.count());
}

// One datagram per call: when polling, a second receive would mostly find nothing and cost a
// system call on every transaction, while poll() reports the next datagram just as well.
Simulator::Received Simulator::ServeUdp(bool wait) {
    std::array<uint8_t, 512> buffer{};
    sockaddr_in from{};
    const long n = udp_.Receive(buffer.data(), buffer.size(), from, wait);
    if (n <= 0) {
        // None, or an empty datagram: nothing to answer (the latter wakes the loop to stop).
        return n < 0 ? Received::Nothing : Received::Other;
    }
    protocol::RequestFrame request;
    // One frame per datagram: anything longer or shorter is no request.
    if (static_cast<std::size_t>(n) != protocol::kRequestSize ||
        protocol::DecodeRequest(buffer.data(), protocol::kRequestSize, request) !=
            protocol::FrameError::None) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.badFrames;
        return Received::Other;
    }
    std::optional<Outgoing> outgoing = Respond(request, Channel::Udp);
    if (outgoing) {
        outgoing->to = from;
        Send(*outgoing);
    }
    return Received::Request;
}

bool Simulator::ServePty(std::string& error) {
    std::array<uint8_t, 512> buffer{};
    while (true) {
        const long n = pty_.Read(buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (n <= 0) {
            error = std::string("pseudo-terminal: ") + (n == 0 ? "closed" : std::strerror(errno));
            return false;
        }
        const std::optional<uint32_t> lineBaud = pty_.LineBaud();
        for (const protocol::RequestFrame& request :
             serialInput_.Feed(buffer.data(), static_cast<std::size_t>(n))) {
            std::optional<Outgoing> outgoing = Respond(request, Channel::Pty, lineBaud);
            if (outgoing) {
                Send(*outgoing);
            }
        }
    }
}

Simulator::BusModule* Simulator::Addressee(uint8_t address, std::optional<uint32_t> lineBaud) {
    bool atAddress = false;
    for (BusModule& m : modules_) {
        if (m.module.Address() != address) {
            continue;
        }
        atAddress = true;
        // At another baud rate a real module would hear only noise.
        const uint8_t index = m.module.BaudIndex();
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

std::optional<Simulator::Outgoing> Simulator::Respond(const protocol::RequestFrame& request,
                                                      Channel channel,
                                                      std::optional<uint32_t> lineBaud) {
    std::lock_guard<std::mutex> lock(mutex_);
    BusModule* addressee = Addressee(request.address, lineBaud);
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
        if (!SaveStateFile(addressee->stateFile, addressee->module.Registers(), error) &&
            options_.log) {
            *options_.log << "state file: " << Printable(error) << '\n';
        }
    }
    const Fault fault = faults_.Next();
    ++counters_.faults[static_cast<std::size_t>(fault)];
    Log(request, answer, fault);

    Outgoing outgoing{};
    outgoing.due = std::chrono::steady_clock::now();
    outgoing.channel = channel;
    switch (fault) {
    case Fault::Drop:
        return std::nullopt;
    case Fault::Late:
        outgoing.due += std::chrono::milliseconds(faults_.Options().lateMilliseconds);
        break;
    case Fault::WrongSequence:
        answer.sequence = static_cast<uint8_t>(answer.sequence + 1);
        break;
    case Fault::WrongAddress:
        answer.address = static_cast<uint8_t>(answer.address + 1);
        break;
    case Fault::None:
    case Fault::BadCrc:
        break;
    }
    outgoing.bytes = protocol::EncodeAnswer(answer);
    for (const protocol::AnswerBytes& other : colliding) {
        outgoing.bytes = CollidedAnswer(outgoing.bytes, other);
    }
    if (fault == Fault::BadCrc) {
        // A damaged data byte rather than a damaged CRC: a driver that skipped the check would
        // then take a wrong value, which a test can see.
        outgoing.bytes[kDamagedByte] ^= 0x5A;
    }
    return outgoing;
}

void Simulator::Send(const Outgoing& outgoing) {
    if (outgoing.due > std::chrono::steady_clock::now()) {
        late_.push_back(outgoing);
        return;
    }
    if (outgoing.channel == Channel::Udp) {
        udp_.SendTo(outgoing.bytes.data(), outgoing.bytes.size(), outgoing.to);
    } else {
        pty_.Write(outgoing.bytes.data(), outgoing.bytes.size());
    }
}

void Simulator::SendDue() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<Outgoing> due;
    auto firstLater = std::stable_partition(late_.begin(), late_.end(),
                                            [&](const Outgoing& o) { return o.due <= now; });
    due.assign(late_.begin(), firstLater);
    late_.erase(late_.begin(), firstLater);
    for (Outgoing& outgoing : due) {
        outgoing.due = now;
        Send(outgoing);
    }
}

void Simulator::Log(const protocol::RequestFrame& request, const protocol::AnswerFrame& answer,
                    Fault fault) {
    if (options_.log == nullptr) {
        return;
    }
    std::ostream& out = *options_.log;
    const auto flags = out.flags();
    out << std::fixed << std::setprecision(3) << Now() << " adr " << unsigned(request.address)
        << " seq " << unsigned(request.sequence) << " cmd " << unsigned(request.command) << " idx "
        << unsigned(request.index) << " d" << std::hex << std::setfill('0');
    for (uint8_t b : request.d) {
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

uint8_t Simulator::Register(uint8_t reg, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Register(reg);
}

void Simulator::SetRegister(uint8_t reg, uint8_t value, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.SetRegister(reg, value);
}

RegisterFile Simulator::Registers(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Registers();
}

uint32_t Simulator::StatusWord(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.StatusWord();
}

void Simulator::SetStatusWord(uint32_t status, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.SetStatusWord(status);
}

uint8_t Simulator::WrittenOutputs(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.WrittenOutputs();
}

uint8_t Simulator::Outputs(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Outputs(Now());
}

uint8_t Simulator::Inputs(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Inputs(Now());
}

uint8_t Simulator::ActiveAddress(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.Address();
}

uint8_t Simulator::ActiveBaudIndex(std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.at(module).module.BaudIndex();
}

void Simulator::SetFaults(const FaultOptions& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.SetOptions(faults);
}

void Simulator::PinFrequency(std::optional<double> hertz, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.PinFrequency(hertz);
}

void Simulator::PinInputs(std::optional<uint8_t> raw, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.at(module).module.PinInputs(raw);
}

void Simulator::MuteCommand(uint8_t command, bool muted, std::size_t module) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<uint8_t>& commands = modules_.at(module).mutedCommands;
    if (muted) {
        commands.insert(command);
    } else {
        commands.erase(command);
    }
}

void Simulator::PowerCycle() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (BusModule& m : modules_) {
        m.module.PowerUp(Now());
    }
}

std::size_t Simulator::AddModule() {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.push_back({Module(), {}, {}});
    modules_.back().module.PowerUp(Now());
    return modules_.size() - 1;
}

std::size_t Simulator::RestartModules(uint8_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t restarted = 0;
    for (BusModule& m : modules_) {
        if (m.module.Address() == address) {
            m.module.PowerUp(Now());
            ++restarted;
        }
    }
    return restarted;
}

SimulatorCounters Simulator::Counters() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

} // namespace sim
