// What the tool itself adds to one transaction. The scripted fixture driver answers every Send
// at once; it is reached once through ModuleTransaction and the binding (LinkSend), and once by
// calling its Send entry directly. The fixture records every call it receives, which costs the
// same on both ways, and its record is cleared after the same number of calls on both, so the
// difference of the two is the tool's own work: building the request, the binding's call, taking
// the answer. A register write with its read-back is two such transactions.
//
// Target: the tool's own work below 5 us per transaction.

#include "bench/Figure.h"
#include "bench/RatioReporter.h"
#include "bench/RunBenchmarks.h"
#include "driver_abi/rt417_link.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "links/RegisterAccess.h"
#include "platform/SharedLibrary.h"
#include "tests/fixtures/ScriptedDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Calls after which the fixture's record of calls is cleared, so that it does not grow without
// end over millions of iterations.
constexpr int kCallsBetweenClears = 1024;
constexpr uint8_t kModuleAddress = 1;
constexpr uint8_t kRegister = 63;

// The fixture bound as the LAN driver and marked connected, and a second reference of this
// program to the same loaded file for its direct entries.
class BoundFixture {
public:
    BoundFixture() : driver_(data::kLinkLan) {
        if (fixtures::ConnectForTest(link_, data::kLinkLan) != 0) {
            throw std::runtime_error("the fixture driver did not open");
        }
        const std::string path =
            fixtures::ScriptedDriver::Folder() + "/" + links::LinkLibraryFileName(data::kLinkLan);
        if (!library_.Open(path)) {
            throw std::runtime_error("cannot open " + path + ": " + library_.LastError());
        }
        send_ = reinterpret_cast<rt417_send_fn>(library_.Symbol("LKN1418_Send"));
        clear_ = reinterpret_cast<Fixture_Reset_fn>(library_.Symbol("Fixture_Reset"));
        if (send_ == nullptr || clear_ == nullptr) {
            throw std::runtime_error("the fixture driver lacks LKN1418_Send or Fixture_Reset");
        }
    }
    ~BoundFixture() = default;
    BoundFixture(const BoundFixture&) = delete;
    BoundFixture& operator=(const BoundFixture&) = delete;

    uint32_t Handle() const { return data_.LinkHandle; }
    rt417_send_fn Send() const { return send_; }

    // Counts calls made to the fixture and clears its record every kCallsBetweenClears.
    void Sent(int calls) {
        sinceClear_ += calls;
        if (sinceClear_ >= kCallsBetweenClears) {
            clear_();
            sinceClear_ = 0;
        }
    }

private:
    fixtures::ScriptedDriver driver_;
    data::TData data_;
    links::RecordSession link_{data_};
    platform::SharedLibrary library_;
    rt417_send_fn send_ = nullptr;
    Fixture_Reset_fn clear_ = nullptr;
    int sinceClear_ = 0;
};

// A benchmark that needs the fixture: made here so that a failure skips it with a reason.
std::unique_ptr<BoundFixture> MakeFixture(benchmark::State& state) {
    try {
        return std::make_unique<BoundFixture>();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

void BM_FixtureSendDirect(benchmark::State& state) {
    const auto fixture = MakeFixture(state);
    if (!fixture) {
        return;
    }
    // The request a register read of kRegister carries.
    links::TransferBlock request{
        kModuleAddress, protocol::kCmdRegisterRead, 0, 0, kRegister, kRegister, 0, 0};
    links::TransferBlock answer{};
    for (auto _ : state) {
        uint32_t status = 0;
        uint32_t result = 0;
        const uint32_t code =
            fixture->Send()(fixture->Handle(), request.data(), answer.data(), &status, &result);
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(answer);
        fixture->Sent(1);
    }
}

void BM_ModuleTransaction(benchmark::State& state) {
    const auto fixture = MakeFixture(state);
    if (!fixture) {
        return;
    }
    links::TransferBlock answer{};
    for (auto _ : state) {
        uint8_t d0 = 0, d1 = kRegister, d2 = kRegister, d3 = 0, d4 = 0, result = 0;
        links::ModuleTransaction(data::kLinkLan, fixture->Handle(), kModuleAddress,
                                 protocol::kCmdRegisterRead, 0, d0, d1, d2, d3, d4, result, answer);
        if (result != 0) {
            state.SkipWithError("the transaction failed");
            break;
        }
        benchmark::DoNotOptimize(d3);
        fixture->Sent(1);
    }
}

void BM_RegisterWriteWithReadBack(benchmark::State& state) {
    const auto fixture = MakeFixture(state);
    if (!fixture) {
        return;
    }
    const links::LinkTarget target{data::kLinkLan, fixture->Handle(), kModuleAddress};
    for (auto _ : state) {
        // The fixture answers 0 to everything, so 0 is what reads back.
        const links::RegisterWriteResult written = links::RegisterWrite(target, kRegister, 0);
        if (!written.Ok()) {
            state.SkipWithError("the register write failed");
            break;
        }
        fixture->Sent(2);
    }
}

// Other work on a shared machine only ever adds time: of several repetitions the fastest is the
// fairest figure, and the reporter takes it when there is one.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_FixtureSendDirect)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ModuleTransaction)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_RegisterWriteWithReadBack)->ComputeStatistics("min", Fastest);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) {
        return 1;
    }

    const double direct = reporter.Nanoseconds("BM_FixtureSendDirect");
    const double transaction = reporter.Nanoseconds("BM_ModuleTransaction");
    const double write = reporter.Nanoseconds("BM_RegisterWriteWithReadBack");
    if (direct <= 0 || transaction <= 0 || write <= 0) {
        std::fprintf(stderr, "not every benchmark ran: no figures\n");
        return 1;
    }
    std::printf("fixture Send called directly          %8.1f ns\n", direct);
    std::printf("transaction through the binding       %8.1f ns, own work %.1f ns\n", transaction,
                transaction - direct);
    std::printf("register write with read-back (2 tx)  %8.1f ns, own work %.1f ns per tx\n", write,
                (write - 2 * direct) / 2);
    bench::PrintFigure("transaction_fixture_send_ns", direct, "ns");
    bench::PrintFigure("transaction_overhead_ns", transaction - direct, "ns");
    bench::PrintFigure("register_write_overhead_per_transaction_ns", (write - 2 * direct) / 2,
                       "ns");
    return 0;
}
