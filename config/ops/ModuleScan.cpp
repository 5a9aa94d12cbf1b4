/*
 * Searches an open link for modules by setting each requested rate in turn and trying an
 * identification read at every address of the range. A link that refuses a rate ends the scan,
 * whereas a failed identification just moves it on to the next address. Hits are reported as they
 * occur and also collected in the result. The link is left at the last rate set, so a caller that
 * needs another one must configure it again.
 */
#include "config/ops/ModuleScan.h"

#include "config/model/BaudTable.h"
#include "links/ConnectAndIdentify.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "platform/Win1250.h"

#include <algorithm>

namespace config::ops {

uint32_t ConfigureLink(uint8_t kind, uint32_t handle, uint8_t baudIndex,
                       links::LinkBinding* binding) {
    if (binding != nullptr) {
        return binding->SetConfig(handle, model::BaudRateFromIndex(baudIndex),
                                  model::LinkTimingFromIndex(baudIndex), kLineMode);
    }
    return links::LinkSetConfig(kind, handle, model::BaudRateFromIndex(baudIndex),
                                model::LinkTimingFromIndex(baudIndex), kLineMode);
}

uint32_t ReadModuleIdent(const links::LinkTarget& target, std::string& ident) {
    std::string bytes;
    const uint32_t code = links::ReadIdentBytes(target, bytes);
    if (code == 0) {
        // Converted only after a complete read; on failure the caller's ident keeps its old text.
        ident = platform::Win1250ToUtf8(bytes);
    }
    return code;
}

ScanResult ScanModules(const ScanRequest& request, const ScanCallbacks& callbacks) {
    ScanResult result;
    // A reversed range gives an empty result with code 0, and the link's rate is not touched.
    if (request.firstAddress > request.lastAddress) {
        return result;
    }
    // Held as int because the full range 0-255 has 256 addresses, one more than uint8_t can hold.
    const int addresses = request.lastAddress - request.firstAddress + 1;
    const int total = addresses * static_cast<int>(request.baudIndexes.size());
    int done = 0;
    for (const uint8_t baudIndex : request.baudIndexes) {
        const uint32_t code =
            ConfigureLink(request.kind, request.handle, baudIndex, request.binding);
        // Hits from the rates already scanned stay in the result beside the code.
        if (code != 0) {
            result.code = code;
            return result;
        }
        // The counter is an int: a uint8_t would wrap from 255 to 0 and the loop would not end
        // with lastAddress 255.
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
                // Must come before the push below, which moves the hit's text away.
                callbacks.found(hit);
            }
            result.hits.push_back(std::move(hit));
        }
    }
    return result;
}

std::vector<uint8_t> FactoryRateFirst(std::vector<uint8_t> baudIndexes) {
    // Stable, so the other rates keep their order: 3, 4, 5 becomes 4, 3, 5. A list without the
    // factory index comes back unchanged.
    std::stable_partition(baudIndexes.begin(), baudIndexes.end(),
                          [](uint8_t index) { return index == kFactoryBaudIndex; });
    return baudIndexes;
}

links::Result ScanLink::Open(const data::TData& record, uint32_t timeoutMs) {
    if (record.LinkKind != data::kLinkLan) {
        return {links::kResultNotBound, session_.MessageText(links::kResultNotBound)};
    }
    links::ConnectRequest request;
    request.kind = data::kLinkLan;
    // The record's cells are copied first, then cells 1 and 2 are replaced; in the other order the
    // record's own values would overwrite the new time-out.
    request.params = record.OpenParams;
    request.ipAddress = record.IpAddress;
    request.params[1] = static_cast<intptr_t>(record.UdpPort);
    request.params[2] = static_cast<intptr_t>(timeoutMs);
    // Init alone: the scan sets the rate for each attempt.
    request.setConfig = false;
    return session_.Open(request);
}

} // namespace config::ops
