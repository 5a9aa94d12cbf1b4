#include "cli/Session.h"

#include "config/BaudTable.h"
#include "config/ModuleScan.h"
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

TLinkTarget Session::Target() const {
    TLinkTarget target;
    target.kind = record_.LinkKind;
    target.handle = handle_;
    target.address = record_.ModuleAddress;
    return target;
}

Failure Session::FailureOf(uint32_t code) const {
    return {code, MessageText(record_.LinkKind, code)};
}

bool Session::Open(Failure& failure) {
    TOpenParams cells{};
    // The driver reads the address as zero-terminated Windows-1250, during Init only.
    const std::string ipBytes = platform::Utf8ToWin1250(record_.IpAddress);
    switch (record_.LinkKind) {
    case kLinkCom:
        cells[0] = record_.ComPortNumber;
        break;
    case kLinkIsa:
        cells[0] = record_.IsaBaseAddress;
        break;
    case kLinkLan:
        cells[0] = reinterpret_cast<intptr_t>(ipBytes.c_str());
        cells[1] = static_cast<intptr_t>(record_.UdpPort);
        cells[2] = static_cast<intptr_t>(record_.UdpTimeout);
        break;
    default:
        break;
    }
    uint32_t code = LinkInit(record_.LinkKind, &handle_, cells);
    // A driver that reports success without a handle has opened nothing usable.
    if (code == 0 && handle_ == 0) {
        code = kResultNotBound;
    }
    if (code != 0) {
        failure = FailureOf(code);
        failure.text = kInitFailed + failure.text;
        return false;
    }
    open_ = true;
    return true;
}

bool Session::Configure(uint8_t baudIndex, Failure& failure) {
    const uint32_t code = config::ConfigureLink(record_.LinkKind, handle_, baudIndex);
    if (code != 0) {
        failure = FailureOf(code);
        failure.text = kInitFailed + failure.text;
        return false;
    }
    return true;
}

bool Session::Identify(uint8_t address, std::string& ident, Failure& failure) {
    TLinkTarget target = Target();
    target.address = address;
    const uint8_t result = config::ReadModuleIdent(target, ident);
    if (result != 0) {
        failure = FailureOf(result);
        return false;
    }
    return true;
}

bool Session::Connect(Failure& failure) {
    return Open(failure) && Configure(BaudIndexFromRate(record_.BaudRate), failure) &&
           Identify(record_.ModuleAddress, ident_, failure);
}

uint8_t Session::Transact(uint8_t command, uint8_t index, DataBytes& d) {
    TTransferBlock answer{};
    uint8_t result = 0;
    ModuleTransaction(record_.LinkKind, handle_, record_.ModuleAddress, command, index, d[0], d[1],
                      d[2], d[3], d[4], result, answer);
    return result;
}

} // namespace cli
