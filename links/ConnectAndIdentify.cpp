#include "links/ConnectAndIdentify.h"

#include "links/ModuleTransaction.h"
#include "links/Session.h"
#include "platform/Win1250.h"

namespace links {

namespace {

// Tells the observer of a call, with the call's text; the text is also kept for a failure.
class Teller {
public:
    Teller(Session& session, const ConnectObserver& observer)
        : session_(session), observer_(observer) {}

    // The call's result; its text is taken when an observer listens or the call failed.
    Result Told(ConnectStep step, uint32_t code) const {
        Result call{code, {}};
        if (observer_ || code != 0) {
            call.text = session_.MessageText(code);
        }
        if (observer_) {
            observer_(step, call);
        }
        return call;
    }

private:
    Session& session_;
    const ConnectObserver& observer_;
};

} // namespace

uint32_t ReadIdentBytes(const LinkTarget& target, std::string& identBytes,
                        const std::function<void(uint32_t code)>& afterEach, bool windowCodes) {
    std::string parts[protocol::kIdentPartCount];
    DataBytes d{};
    for (uint8_t index = 0; index < protocol::kIdentPartCount; ++index) {
        d = {d[0], 0, 0, 0, 0};
        uint32_t code = Exchange(target, protocol::kCmdIdentRead, index, d);
        if (windowCodes) {
            code = WindowCode(code);
        }
        if (afterEach) {
            afterEach(code);
        }
        if (code != 0) {
            return code;
        }
        parts[index] = {static_cast<char>(d[1]), static_cast<char>(d[2]), static_cast<char>(d[3]),
                        static_cast<char>(d[4])};
    }
    identBytes = parts[0] + parts[1] + " v." + parts[2];
    return 0;
}

ConnectResult ConnectLink(Session& session, const ConnectRequest& request,
                          const ConnectObserver& observer) {
    session.Close();
    const Teller teller(session, observer);
    ConnectResult connect;

    // The driver reads the address as a zero-terminated Windows-1250 text that lives only
    // during Init, so the cells are built here rather than kept pointing into a record.
    driver_abi::OpenCells cells = request.params;
    const std::string ipBytes = platform::Utf8ToWin1250(request.ipAddress);
    if (request.kind == data::kLinkLan) {
        cells[0] = reinterpret_cast<intptr_t>(ipBytes.c_str());
    }
    uint32_t handle = request.handle;
    const uint32_t init = session.Binding().Init(request.kind, &handle, cells);
    // The library stays bound after a failed Init; its text is taken while it is.
    session.Adopt(request.kind, handle, request.address);
    connect.result = teller.Told(ConnectStep::Init, init);
    if (init != 0) {
        session.Release();
        return connect;
    }
    // Success without a handle opens nothing any program could use.
    if (handle == 0) {
        session.Release();
        connect.result = {kResultNotBound, NoHandleText(request.kind)};
        return connect;
    }

    if (!request.setConfig) {
        return connect;
    }
    connect.step = ConnectStep::SetConfig;
    const uint32_t configured =
        session.Binding().SetConfig(handle, request.baudRate, request.timing, request.mode);
    connect.result = teller.Told(ConnectStep::SetConfig, configured);
    if (configured != 0) {
        session.Close();
    }
    return connect;
}

ConnectResult ConnectAndIdentify(Session& session, const ConnectRequest& request,
                                 const ConnectObserver& observer) {
    ConnectResult connect = ConnectLink(session, request, observer);
    if (!connect.Ok()) {
        return connect;
    }
    const Teller teller(session, observer);
    connect.step = ConnectStep::Identify;
    const uint32_t code = ReadIdentBytes(
        session.Target(), connect.identBytes,
        [&](uint32_t each) { connect.result = teller.Told(ConnectStep::Identify, each); },
        request.windowCodes);
    if (code != 0) {
        connect.identBytes.clear();
        session.Close();
    }
    return connect;
}

std::string NoHandleText(uint8_t kind) {
    return "knihovna " + data::DriverFileName(kind) + " nevrátila číslo připojení";
}

} // namespace links
