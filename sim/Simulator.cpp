/*
 * Runs the serving loop between the endpoints and the bus: a request is decoded, the bus gives a
 * reply with a delay, and the answer goes out at once or waits in late_ until it is due. Open has
 * to succeed before Run. Run picks one of two loops, a blocking receive when UDP is served alone
 * and a wait on several handles when there is a pseudo-terminal. Both loops send what is due and
 * tick the bus after serving input, and both take their longest wait from late_.
 */
#include "sim/Simulator.h"

#include "platform/InputWait.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

// Also the longest wait of either loop, as PollWait starts from it.
constexpr auto kTickInterval = std::chrono::milliseconds(100);

} // namespace

// The later initialisers read options_, not the moved-from parameter, which works because options_
// is declared before the other members.
Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), lineClock_(options_.turnaround),
      bus_(options_.modules, options_.stateFile, options_.faults, options_.log) {}

bool Simulator::Open(std::string& error) {
    // The bus comes first, so a bad state file is reported before an endpoint is opened.
    if (!bus_.Open(error)) {
        return false;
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
    // A receive that blocks on UDP alone does not see the stop event; the polling loop has the
    // stop handle among its inputs.
    if (options_.udp) {
        udp_.Nudge();
    }
}

bool Simulator::Save(std::string& error) {
    return bus_.Save(error);
}

bool Simulator::Run(const platform::StopEvent& stop, std::string& error) {
    nextTick_ = std::chrono::steady_clock::now() + kTickInterval;
    return options_.pty ? RunPolling(stop, error) : RunUdpOnly(stop, error);
}

// With UDP alone the wait is the receive itself: one system call per transaction fewer than
// waiting and then a receive, on the path every transaction takes.
bool Simulator::RunUdpOnly(const platform::StopEvent& stop, std::string& error) {
    // No wanted timeout is negative, so the first pass always sets one; after that the socket is
    // touched only when the value changes.
    int timeoutMs = -1;
    while (true) {
        const int wanted = ReceiveTimeoutMs();
        if (wanted != timeoutMs) {
            udp_.SetReceiveTimeout(wanted);
            timeoutMs = wanted;
        }
        std::string failure;
        const Received received = ServeUdp(true, failure);
        SendDue();
        // Under a steady stream of requests the stop event is looked at only when a tick is due,
        // which spares the check on the other transactions.
        if (received != Received::Request || std::chrono::steady_clock::now() >= nextTick_) {
            if (stop.Raised()) {
                return true;
            }
            TickModule();
        }
        if (!failure.empty()) {
            error = "UDP: " + failure;
            return false;
        }
    }
}

bool Simulator::RunPolling(const platform::StopEvent& stop, std::string& error) {
    platform::InputWait inputs;
    const std::size_t stopSlot = inputs.Add(stop.WaitHandle());
    // Without UDP the slot is only a placeholder; the options_.udp test below keeps it from being
    // used.
    const std::size_t udpSlot = options_.udp ? inputs.Add(udp_.WaitHandle()) : stopSlot;
    const std::size_t ptySlot = inputs.Add(pty_.WaitHandle());
    while (true) {
        if (!inputs.Wait(PollWait(), error)) {
            return false;
        }
        if (inputs.Ready(stopSlot)) {
            return true;
        }
        if (options_.udp && inputs.Ready(udpSlot)) {
            std::string failure;
            ServeUdp(false, failure);
        }
        if (inputs.Ready(ptySlot) && !ServePty(error)) {
            return false;
        }
        SendDue();
        TickModule();
    }
}

void Simulator::TickModule() {
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextTick_) {
        bus_.Tick();
        // Counted from now, not from the missed time: after a stall of 350 ms there is one tick,
        // not three in a row.
        nextTick_ = now + kTickInterval;
    }
}

std::chrono::microseconds Simulator::PollWait() const {
    std::chrono::microseconds wait = kTickInterval;
    const auto now = std::chrono::steady_clock::now();
    for (const Outgoing& outgoing : late_) {
        // An overdue answer gives zero. Rounding up keeps the loop from waking just before the due
        // time and finding nothing to send.
        const auto left = std::chrono::ceil<std::chrono::microseconds>(
            std::max(outgoing.due - now, std::chrono::steady_clock::duration::zero()));
        wait = std::min(wait, left);
    }
    return wait;
}

int Simulator::ReceiveTimeoutMs() const {
    // Rounded up again for the same reason: 2300 microseconds become 3 ms. An answer may thus go
    // out a little late, but not early.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(PollWait()).count());
}

// One datagram per call: when polling, a second receive would mostly find nothing and cost a
// system call on every transaction, while poll() reports the next datagram just as well.
Simulator::Received Simulator::ServeUdp(bool wait, std::string& failure) {
    std::array<uint8_t, 512> buffer{};
    platform::UdpPeer from;
    const platform::UdpReceived received = udp_.Receive(buffer.data(), buffer.size(), from, wait);
    failure = received.error;
    if (!received.came || received.size == 0) {
        // None, or an empty datagram: nothing to answer (the latter wakes the loop to stop).
        return received.came ? Received::Other : Received::Nothing;
    }
    const std::size_t n = received.size;
    protocol::RequestFrame request;
    // One frame per datagram: anything longer or shorter is no request.
    if (n != protocol::kRequestSize ||
        protocol::DecodeRequest(buffer.data(), protocol::kRequestSize, request) !=
            protocol::FrameError::None) {
        bus_.CountBadFrame();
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
    // Reads until the terminal has nothing more, asking for the baud rate with each piece, since
    // the driver may change it in between.
    while (true) {
        const platform::TerminalRead read = pty_.Read(buffer.data(), buffer.size());
        if (!read.error.empty()) {
            error = "pseudo-terminal: " + read.error;
            return false;
        }
        if (read.size == 0) {
            return true;
        }
        ServePtyRequests(buffer.data(), read.size, pty_.LineBaud());
    }
}

void Simulator::ServePtyRequests(const uint8_t* bytes, std::size_t size,
                                 std::optional<uint32_t> lineBaud) {
    if (!options_.lineTime || !lineBaud) {
        for (const protocol::RequestFrame& request : serialInput_.Feed(bytes, size)) {
            std::optional<Outgoing> outgoing = Respond(request, Channel::Pty, lineBaud);
            if (outgoing) {
                Send(*outgoing);
            }
        }
        return;
    }
    // Byte by byte, so that each request ends when its last byte would have arrived.
    const auto seen = std::chrono::steady_clock::now();
    int64_t none = 0;
    // Only the first read after a reset replaces the 0; later ones find another value and leave
    // it.
    firstRead_.compare_exchange_strong(none, seen.time_since_epoch().count());
    for (std::size_t i = 0; i < size; ++i) {
        // At 9600 baud a byte of 10 bit times takes about 1.04 ms, so bytes that were read in one
        // piece still get separate arrival times.
        const auto arrived = lineClock_.Received(seen, *lineBaud);
        for (const protocol::RequestFrame& request : serialInput_.Feed(bytes + i, 1)) {
            std::optional<Outgoing> outgoing = Respond(request, Channel::Pty, lineBaud);
            if (!outgoing) {
                continue;
            }
            const auto held = outgoing->due - seen; // a late answer's delay
            const auto times = lineClock_.Answer(arrived, outgoing->bytes.size(), *lineBaud, held);
            // Each answer byte becomes an entry of its own in late_, one byte long and with its
            // own due time. They bypass Send, so that SendDue sends them and measures the lateness
            // of the first.
            for (std::size_t b = 0; b < times.size(); ++b) {
                Outgoing one = *outgoing;
                one.due = times[b];
                one.first = static_cast<uint8_t>(b);
                one.count = 1;
                one.startsAnswer = b == 0;
                late_.push_back(one);
            }
        }
    }
}

std::optional<Simulator::Outgoing> Simulator::Respond(const protocol::RequestFrame& request,
                                                      Channel channel,
                                                      std::optional<uint32_t> lineBaud) {
    // No reply from the bus means silence on the line. For UDP the caller still has to fill in the
    // peer before sending.
    std::optional<BusReply> reply = bus_.Respond(request, lineBaud);
    if (!reply) {
        return std::nullopt;
    }
    Outgoing outgoing{};
    outgoing.due = std::chrono::steady_clock::now() + reply->delay;
    outgoing.channel = channel;
    outgoing.bytes = reply->bytes;
    return outgoing;
}

void Simulator::Send(const Outgoing& outgoing) {
    // An answer that is not due yet is copied whole to late_, with its channel and peer, and comes
    // back here through SendDue.
    if (outgoing.due > std::chrono::steady_clock::now()) {
        late_.push_back(outgoing);
        return;
    }
    if (outgoing.channel == Channel::Udp) {
        udp_.SendTo(outgoing.bytes.data() + outgoing.first, outgoing.count, outgoing.to);
    } else {
        pty_.Write(outgoing.bytes.data() + outgoing.first, outgoing.count);
    }
}

void Simulator::SendDue() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<Outgoing> due;
    // The stable partition keeps the queued order among the due entries. If the loop wakes at 2.5
    // ms with bytes due at 1, 2 and 3 ms, the first two go out in that order and the third stays.
    auto firstLater = std::stable_partition(late_.begin(), late_.end(),
                                            [&](const Outgoing& o) { return o.due <= now; });
    // Taken out of late_ before sending, because Send may itself append to late_ and invalidate
    // the iterators.
    due.assign(late_.begin(), firstLater);
    late_.erase(late_.begin(), firstLater);
    for (Outgoing& outgoing : due) {
        if (outgoing.startsAnswer) {
            const auto late =
                std::chrono::duration_cast<std::chrono::microseconds>(now - outgoing.due);
            lineLateness_.store(std::max(lineLateness_.load(), late.count()));
        }
        outgoing.due = now;
        Send(outgoing);
    }
}

} // namespace sim
