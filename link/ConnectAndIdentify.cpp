#include "link/ConnectAndIdentify.h"

#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "platform/Win1250.h"

namespace {

class Notifier {
public:
    explicit Notifier(const ConnectObserver& observer) : observer_(observer) {}
    void operator()(ConnectStep step, uint32_t code) const {
        if (observer_) {
            observer_(step, code);
        }
    }

private:
    const ConnectObserver& observer_;
};

} // namespace

ConnectResult ConnectLink(const ConnectRequest& request, uint32_t& handle,
                          const ConnectObserver& observer, LinkBinding* binding) {
    LinkBinding& link = binding != nullptr ? *binding : DefaultLinkBinding();
    const Notifier notify(observer);
    ConnectResult result;

    // The driver reads the address as a zero-terminated Windows-1250 text that lives only
    // during Init, so the cells are built here rather than kept pointing into a record.
    driver_abi::OpenCells cells = request.params;
    const std::string ipBytes = platform::Utf8ToWin1250(request.ipAddress);
    if (request.kind == kLinkLan) {
        cells[0] = reinterpret_cast<intptr_t>(ipBytes.c_str());
    }
    result.code = link.Init(request.kind, &handle, cells);
    notify(ConnectStep::Init, result.code);
    if (result.code != 0) {
        return result;
    }
    // Success without a handle opens nothing any window could use.
    if (handle == 0) {
        result.noHandle = true;
        return result;
    }

    result.step = ConnectStep::SetConfig;
    result.code = link.SetConfig(handle, request.baudRate, request.timing, request.mode);
    notify(ConnectStep::SetConfig, result.code);
    if (result.code != 0) {
        link.Done(&handle);
    }
    return result;
}

ConnectResult ConnectAndIdentify(const ConnectRequest& request, uint32_t& handle,
                                 const ConnectObserver& observer, LinkBinding* binding) {
    ConnectResult result = ConnectLink(request, handle, observer, binding);
    if (!result.Ok()) {
        return result;
    }
    LinkBinding& link = binding != nullptr ? *binding : DefaultLinkBinding();
    const Notifier notify(observer);

    // Every answer byte is one character, a zero byte included; D0 carries over from one
    // answer into the next request.
    result.step = ConnectStep::Identify;
    std::string parts[protocol::kIdentPartCount];
    uint8_t d0 = 0;
    TransferBlock answer{};
    for (uint8_t index = 0; index < protocol::kIdentPartCount; ++index) {
        uint8_t d1 = 0, d2 = 0, d3 = 0, d4 = 0, code = 0;
        ModuleTransaction(link, handle, request.address, protocol::kCmdIdentRead, index, d0, d1, d2,
                          d3, d4, code, answer);
        notify(ConnectStep::Identify, code);
        if (code != 0) {
            result.code = code;
            link.Done(&handle);
            return result;
        }
        parts[index] = {static_cast<char>(d1), static_cast<char>(d2), static_cast<char>(d3),
                        static_cast<char>(d4)};
    }
    result.identBytes = parts[0] + parts[1] + " v." + parts[2];
    return result;
}

std::string NoHandleText(uint8_t kind) {
    return "knihovna " + DriverFileName(kind) + " nevrátila číslo připojení";
}
