#include "cli/Session.h"

#include "cli/Retry.h"
#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "config/ops/ConnectRequest.h"
#include "platform/Win1250.h"

#include <utility>

namespace cli {

namespace {

constexpr const char* kInitFailed = "Chyba inicializace připojení - ";

} // namespace

Session::Session(const data::TData& record) : record_(record) {}

std::string Session::LinkText() const {
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record_);
    return link ? config::model::LinkChoiceText(*link) : std::string("?");
}

std::string Session::Place() const {
    return "modul " + std::to_string(record_.ModuleAddress) + " na " + LinkText();
}

Failure Session::UnplacedFailureOf(uint32_t code) const {
    return link_.Outcome(code);
}

// A script's log then tells which of its many calls failed, not only how.
Failure Session::FailureOf(uint32_t code) const {
    Failure failure = link_.Outcome(code);
    failure.text += " (" + Place() + ")";
    return failure;
}

Failure Session::OpenFailureOf(uint32_t code) const {
    return {code, kInitFailed + link_.MessageText(code) + " (rozhraní " + LinkText() + ")"};
}

config::ops::ScanRequest Session::ScanRequestFor(uint8_t first, uint8_t last,
                                                 std::vector<uint8_t> baudIndexes) const {
    const links::LinkTarget link = link_.Target();
    config::ops::ScanRequest request;
    request.kind = link.kind;
    request.handle = link.handle;
    request.binding = link.binding;
    request.firstAddress = first;
    request.lastAddress = last;
    request.baudIndexes = std::move(baudIndexes);
    return request;
}

// The sequence closes the link itself after a failure past Init and takes each failed call's
// text right after the call, while the link that gave it is still open.
links::Result Session::Run(uint8_t baudIndex, bool identify) {
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record_);
    links::ConnectRequest request = config::ops::ConnectRequestFor(
        link.value_or(config::model::LinkChoice{}), record_.UdpTimeout, baudIndex);
    request.kind = record_.LinkKind;
    request.address = record_.ModuleAddress;
    const links::ConnectResult result =
        identify ? links::ConnectAndIdentify(link_, request) : links::ConnectLink(link_, request);
    identifyFailed_ = !result.Ok() && result.step == links::ConnectStep::Identify;
    if (result.Ok()) {
        ident_ = platform::Win1250ToUtf8(result.identBytes);
        return {};
    }
    links::Result failure = result.result;
    if (result.step != links::ConnectStep::Identify) {
        failure.text = kInitFailed + failure.text;
    }
    // The identification names the module it asked; opening the link only the link.
    failure.text += identify ? " (" + Place() + ")" : " (rozhraní " + LinkText() + ")";
    return failure;
}

links::Result Session::Open(uint8_t baudIndex) {
    return Run(baudIndex, false);
}

links::Result Session::Connect(uint32_t retries) {
    const uint8_t baudIndex = config::model::BaudIndexFromRate(record_.BaudRate);
    links::Result result = Run(baudIndex, true);
    // A lost answer leaves the sequence's link closed, and the identification carries D0 from
    // one read into the next: the whole sequence is repeated, not the one read.
    for (uint32_t repeat = 0; repeat < retries && identifyFailed_ && Repeatable(result.code);
         ++repeat) {
        result = Run(baudIndex, true);
    }
    return result;
}

uint32_t Session::Transact(uint8_t command, uint8_t index, DataBytes& d) {
    return link_.Transact(command, index, d).code;
}

} // namespace cli
