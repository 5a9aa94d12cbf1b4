#include "cli/Session.h"

#include "config/BaudTable.h"
#include "link/ModuleTransaction.h"
#include "platform/Win1250.h"

namespace cli {

namespace {

constexpr uint32_t kSetConfigMode = 2;
constexpr const char* kInitFailed = "Chyba inicializace připojení - ";
constexpr uint8_t kIdentParts = 3;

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
    const uint32_t code = LinkSetConfig(record_.LinkKind, handle_, BaudRateFromIndex(baudIndex),
                                        LinkTimingFromIndex(baudIndex), kSetConfigMode);
    if (code != 0) {
        failure = FailureOf(code);
        failure.text = kInitFailed + failure.text;
        return false;
    }
    return true;
}

bool Session::Identify(uint8_t address, std::string& ident, Failure& failure) {
    std::string bytes;
    TTransferBlock answer{};
    uint8_t d0 = 0;
    for (uint8_t index = 0; index < kIdentParts; ++index) {
        uint8_t d1 = 0, d2 = 0, d3 = 0, d4 = 0, result = 0;
        ModuleTransaction(record_.LinkKind, handle_, address, kCmdIdentRead, index, d0, d1, d2, d3,
                          d4, result, answer);
        if (result != 0) {
            failure = FailureOf(result);
            return false;
        }
        bytes += {static_cast<char>(d1), static_cast<char>(d2), static_cast<char>(d3),
                  static_cast<char>(d4)};
        if (index == 1) {
            bytes += " v.";
        }
    }
    ident = platform::Win1250ToUtf8(bytes);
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
