#include "config/ops/ModuleScan.h"

#include "config/model/BaudTable.h"
#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "platform/Win1250.h"

namespace config::ops {
namespace {

constexpr uint8_t kIdentParts = 3;

} // namespace

uint32_t ConfigureLink(uint8_t kind, uint32_t handle, uint8_t baudIndex, LinkBinding* binding) {
    if (binding != nullptr) {
        return binding->SetConfig(handle, model::BaudRateFromIndex(baudIndex),
                                  model::LinkTimingFromIndex(baudIndex), kLineMode);
    }
    return LinkSetConfig(kind, handle, model::BaudRateFromIndex(baudIndex),
                         model::LinkTimingFromIndex(baudIndex), kLineMode);
}

uint8_t ReadModuleIdent(const LinkTarget& target, std::string& ident) {
    std::string bytes;
    TransferBlock answer{};
    for (uint8_t index = 0; index < kIdentParts; ++index) {
        uint8_t d0 = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, result = 0;
        ModuleTransaction(target, protocol::kCmdIdentRead, index, d0, d1, d2, d3, d4, result,
                          answer);
        if (result != 0) {
            return result;
        }
        bytes += {static_cast<char>(d1), static_cast<char>(d2), static_cast<char>(d3),
                  static_cast<char>(d4)};
        if (index == 1) {
            bytes += " v.";
        }
    }
    ident = platform::Win1250ToUtf8(bytes);
    return 0;
}

ScanResult ScanModules(const ScanRequest& request, const ScanCallbacks& callbacks) {
    ScanResult result;
    if (request.firstAddress > request.lastAddress) {
        return result;
    }
    const int addresses = request.lastAddress - request.firstAddress + 1;
    const int total = addresses * static_cast<int>(request.baudIndexes.size());
    int done = 0;
    for (const uint8_t baudIndex : request.baudIndexes) {
        const uint32_t code =
            ConfigureLink(request.kind, request.handle, baudIndex, request.binding);
        if (code != 0) {
            result.code = static_cast<uint8_t>(code);
            return result;
        }
        for (int address = request.firstAddress; address <= request.lastAddress; ++address) {
            if (callbacks.stop && callbacks.stop()) {
                result.stopped = true;
                return result;
            }
            if (callbacks.attempt) {
                callbacks.attempt(static_cast<uint8_t>(address), baudIndex,
                                  total == 0 ? 0 : done * 100 / total);
            }
            ++done;
            ScanHit hit;
            hit.address = static_cast<uint8_t>(address);
            hit.baudIndex = baudIndex;
            // No answer, or a broken one, means no module here; the scan goes on.
            if (ReadModuleIdent({request.kind, request.handle, hit.address, request.binding},
                                hit.ident) != 0) {
                continue;
            }
            if (callbacks.found) {
                callbacks.found(hit);
            }
            result.hits.push_back(std::move(hit));
        }
    }
    return result;
}

ScanLink::~ScanLink() {
    if (handle_ != 0) {
        binding_.Done(&handle_);
    }
}

uint32_t ScanLink::Open(const TData& record, uint32_t timeoutMs) {
    if (record.LinkKind != kLinkLan) {
        return kResultNotBound;
    }
    // The library the open link came from.
    binding_.SetLibraryDirectory(DefaultLinkBinding().LibraryDirectory());
    driver_abi::OpenCells cells = record.OpenParams;
    // The driver reads the address as a zero-terminated Windows-1250 text during Init only.
    const std::string ipBytes = platform::Utf8ToWin1250(record.IpAddress);
    cells[0] = reinterpret_cast<intptr_t>(ipBytes.c_str());
    cells[1] = static_cast<intptr_t>(record.UdpPort);
    cells[2] = static_cast<intptr_t>(timeoutMs);
    const uint32_t code = binding_.Init(kLinkLan, &handle_, cells);
    if (code != 0 && handle_ != 0) {
        binding_.Done(&handle_);
    }
    return code;
}

} // namespace config::ops
