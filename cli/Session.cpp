#include "cli/Session.h"

#include "config/model/BaudTable.h"
#include "config/ops/ConnectRequest.h"
#include "link/ModuleTransaction.h"
#include "platform/Win1250.h"

namespace cli {

namespace {

constexpr const char* kInitFailed = "Chyba inicializace připojení - ";

} // namespace

Session::Session(const TData& record) : record_(record) {}

Session::~Session() {
    if (open_) {
        LinkDone(record_.LinkKind, &handle_);
    }
}

LinkTarget Session::Target() const {
    LinkTarget target;
    target.kind = record_.LinkKind;
    target.handle = handle_;
    target.address = record_.ModuleAddress;
    return target;
}

Failure Session::FailureOf(uint32_t code) const {
    return {code, MessageText(record_.LinkKind, code)};
}

// The sequence closes the link itself after a failure past Init; each call's text is taken right
// after the call, while the link that gave it is still open.
bool Session::Run(Sequence sequence, uint8_t baudIndex, Failure& failure) {
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record_);
    ConnectRequest request = config::ops::ConnectRequestFor(
        link.value_or(config::model::LinkChoice{}), record_.UdpTimeout, baudIndex);
    request.kind = record_.LinkKind;
    request.address = record_.ModuleAddress;
    std::string text;
    const ConnectResult result = sequence(
        request, handle_,
        [this, &text](ConnectStep, uint32_t code) { text = MessageText(record_.LinkKind, code); },
        nullptr);
    if (result.Ok()) {
        open_ = true;
        if (!result.identBytes.empty()) {
            ident_ = platform::Win1250ToUtf8(result.identBytes);
        }
        return true;
    }
    // A driver that reports success without a handle has opened nothing usable.
    if (result.noHandle) {
        failure = FailureOf(kResultNotBound);
        failure.text = kInitFailed + failure.text;
        return false;
    }
    failure = {result.code, text};
    if (result.step != ConnectStep::Identify) {
        failure.text = kInitFailed + failure.text;
    }
    return false;
}

bool Session::Open(uint8_t baudIndex, Failure& failure) {
    return Run(&ConnectLink, baudIndex, failure);
}

bool Session::Connect(Failure& failure) {
    return Run(&ConnectAndIdentify, config::model::BaudIndexFromRate(record_.BaudRate), failure);
}

uint8_t Session::Transact(uint8_t command, uint8_t index, DataBytes& d) {
    TransferBlock answer{};
    uint8_t result = 0;
    ModuleTransaction(record_.LinkKind, handle_, record_.ModuleAddress, command, index, d[0], d[1],
                      d[2], d[3], d[4], result, answer);
    return result;
}

} // namespace cli
