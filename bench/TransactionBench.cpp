// How long one module transaction takes on 127.0.0.1, against what the sockets alone cost and
// against a well-known protocol library doing the same job.
//
//   ours     one register read: ModuleTransaction -> binding -> LKN1418.DLL -> UDP -> simulator
//   floor    a bare UDP ping-pong of the same sizes (12 bytes out, 11 back) with an echo thread
//   modbus   one holding-register read of libmodbus over TCP against its own server thread
//
// Every peer is a thread of this process, so all three pay the same wake-ups. Targets: ours at
// most 1.3 x floor, and faster than libmodbus.

#include "bench/RatioReporter.h"
#include "drivers/core/FileDescriptor.h"
#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "tests/fixtures/RunningSimulator.h"

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint16_t BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

void BM_RegisterReadLkn1418(benchmark::State& state) {
    RunningSimulator module;
    if (!module.Ok()) {
        state.SkipWithError(module.Error().c_str());
        return;
    }
    LinkSetLibraryDirectory(RT417_BIN_DIR);
    static const char kAddress[] = "127.0.0.1";
    TOpenParams params{};
    params[0] = reinterpret_cast<intptr_t>(kAddress);
    params[1] = module.Port();
    params[2] = 1000;
    uint32_t handle = 0;
    if (LinkInit(kLinkLan, &handle, params) != 0 ||
        LinkSetConfig(kLinkLan, handle, 9600, 13, 2) != 0) {
        state.SkipWithError("LKN1418 did not open");
        return;
    }
    TTransferBlock answer{};
    for (auto _ : state) {
        uint8_t d0 = 0, d1 = 63, d2 = 63, d3 = 0, d4 = 0, result = 0;
        ModuleTransaction(kLinkLan, handle, 1, kCmdRegisterRead, 0, d0, d1, d2, d3, d4, result,
                          answer);
        if (result != 0 || d3 != 1) {
            state.SkipWithError("register read failed");
            break;
        }
    }
    LinkDone(kLinkLan, &handle);
}

// The floor: what a request of 12 bytes and an answer of 11 cost on these sockets with nothing
// else done.
void BM_UdpPingPongFloor(benchmark::State& state) {
    drivers::FileDescriptor server(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in serverAddress = Loopback(0);
    ::bind(server.Get(), reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress);
    serverAddress = Loopback(BoundPort(server.Get()));
    std::thread echo([&] {
        uint8_t buffer[64];
        for (;;) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(server.Get(), buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &size);
            if (n != 12) {
                return; // any other size is the signal to stop
            }
            ::sendto(server.Get(), buffer, 11, 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    });
    drivers::FileDescriptor client(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ::connect(client.Get(), reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress);
    uint8_t request[12] = {0xA5, 1};
    uint8_t reply[64];
    for (auto _ : state) {
        ::send(client.Get(), request, sizeof request, 0);
        if (::recv(client.Get(), reply, sizeof reply, 0) != 11) {
            state.SkipWithError("no echo");
            break;
        }
    }
    ::send(client.Get(), request, 1, 0);
    echo.join();
}

struct ModbusFree {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using ModbusContext = std::unique_ptr<modbus_t, ModbusFree>;

void BM_HoldingRegisterReadLibmodbus(benchmark::State& state) {
    ModbusContext serverContext(modbus_new_tcp("127.0.0.1", 0));
    const int listener = modbus_tcp_listen(serverContext.get(), 1);
    if (listener < 0) {
        state.SkipWithError("libmodbus server did not listen");
        return;
    }
    drivers::FileDescriptor listening(listener);
    const uint16_t port = BoundPort(listener);
    std::unique_ptr<modbus_mapping_t, void (*)(modbus_mapping_t*)> mapping(
        modbus_mapping_new(0, 0, 64, 0), modbus_mapping_free);
    mapping->tab_registers[63] = 1;
    std::thread server([&] {
        int socket = listener;
        if (modbus_tcp_accept(serverContext.get(), &socket) < 0) {
            return;
        }
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            const int n = modbus_receive(serverContext.get(), query);
            if (n > 0) {
                modbus_reply(serverContext.get(), query, n, mapping.get());
            } else if (n < 0) {
                return; // the client closed
            }
        }
    });
    {
        ModbusContext client(modbus_new_tcp("127.0.0.1", port));
        if (modbus_connect(client.get()) != 0) {
            state.SkipWithError("libmodbus client did not connect");
        } else {
            uint16_t value = 0;
            for (auto _ : state) {
                if (modbus_read_registers(client.get(), 63, 1, &value) != 1 || value != 1) {
                    state.SkipWithError("holding-register read failed");
                    break;
                }
            }
        }
    }
    server.join();
}

// On a shared machine other work only ever adds time, so with repetitions the fastest one is
// the fairest figure of each; the ratios use it when there is one.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_RegisterReadLkn1418)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_UdpPingPongFloor)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_HoldingRegisterReadLibmodbus)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours = reporter.Nanoseconds("BM_RegisterReadLkn1418");
    const double floor = reporter.Nanoseconds("BM_UdpPingPongFloor");
    const double modbus = reporter.Nanoseconds("BM_HoldingRegisterReadLibmodbus");
    if (ours > 0 && floor > 0) {
        std::printf("ours / floor    = %.2f (target at most 1.30)\n", ours / floor);
    }
    if (ours > 0 && modbus > 0) {
        std::printf("ours / libmodbus = %.2f (target below 1.00)\n", ours / modbus);
    }
    return 0;
}
