#include "cli/Session.h"

#include "config/model/BaudTable.h"
#include "config/ops/ConnectRequest.h"
#include "platform/Win1250.h"

namespace cli {

namespace {

constexpr const char* kInitFailed = "Chyba inicializace připojení - ";

} // namespace

Session::Session(const data::TData& record) : record_(record) {}

Failure Session::FailureOf(uint32_t code) const {
    return {code, link_.MessageText(code)};
}

// The sequence closes the link itself after a failure past Init and takes each failed call's
// text right after the call, while the link that gave it is still open.
Failure Session::Run(uint8_t baudIndex, bool identify) {
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record_);
    links::ConnectRequest request = config::ops::ConnectRequestFor(
        link.value_or(config::model::LinkChoice{}), record_.UdpTimeout, baudIndex);
    request.kind = record_.LinkKind;
    request.address = record_.ModuleAddress;
    const links::ConnectResult result =
        identify ? links::ConnectAndIdentify(link_, request) : links::ConnectLink(link_, request);
    if (result.Ok()) {
        ident_ = platform::Win1250ToUtf8(result.identBytes);
        return {};
    }
    Failure failure = result.result;
    if (result.step != links::ConnectStep::Identify) {
        failure.text = kInitFailed + failure.text;
    }
    return failure;
}

bool Session::Open(uint8_t baudIndex, Failure& failure) {
    failure = Run(baudIndex, false);
    return failure.Ok();
}

bool Session::Connect(Failure& failure) {
    failure = Run(config::model::BaudIndexFromRate(record_.BaudRate), true);
    return failure.Ok();
}

uint32_t Session::Transact(uint8_t command, uint8_t index, DataBytes& d) {
    return link_.Transact(command, index, d).code;
}

} // namespace cli
