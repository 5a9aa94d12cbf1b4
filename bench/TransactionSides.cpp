/*
 * Makes single register reads for the benchmark to time, and runs the libmodbus server that one of
 * them talks to. Each client side opens its link in the constructor and records whether that
 * worked, so Ok() is to be checked before the first Exchange(). Both sides read the same register
 * and accept only the module's address as the answer.
 */
#include "bench/TransactionSides.h"

#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "platform/FileDescriptor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace bench {

DriverSide::DriverSide(uint16_t port) {
    links::LinkSetLibraryDirectory(RT417_BIN_DIR);
    // Handed over as an integer cell; static storage keeps the address valid after the constructor
    // returns.
    static const char kLoopback[] = "127.0.0.1";
    driver_abi::OpenCells params{};
    params[0] = reinterpret_cast<intptr_t>(kLoopback);
    params[1] = port;
    params[2] = 1000;
    open_ = links::LinkInit(data::kLinkLan, &handle_, params) == 0 &&
            links::LinkSetConfig(data::kLinkLan, handle_, 9600, 13, 2) == 0;
}

DriverSide::~DriverSide() {
    links::LinkDone(data::kLinkLan, &handle_);
}

bool DriverSide::Exchange(std::string& error) {
    links::TransferBlock answer{};
    uint8_t d0 = 0, d1 = kAddressRegister, d2 = kAddressRegister, d3 = 0, d4 = 0, result = 0;
    links::ModuleTransaction(data::kLinkLan, handle_, kModule, protocol::kCmdRegisterRead, 0, d0,
                             d1, d2, d3, d4, result, answer);
    // d3 starts at 0 and kModule is 1, so a read that leaves d3 untouched fails even with result
    // 0.
    if (result != 0 || d3 != kModule) {
        error = "register read through LKN1418 failed: code " + std::to_string(result);
        return false;
    }
    return true;
}

void ModbusFree::operator()(modbus_t* context) const {
    // modbus_free() releases only the context, so the connection has to be closed first.
    modbus_close(context);
    modbus_free(context);
}

ModbusSide::ModbusSide(uint16_t port) : context_(modbus_new_tcp("127.0.0.1", port)) {
    open_ = context_ && modbus_connect(context_.get()) == 0;
}

bool ModbusSide::Exchange(std::string& error) {
    uint16_t value = 0;
    if (modbus_read_registers(context_.get(), kAddressRegister, 1, &value) != 1 ||
        value != kModule) {
        error = std::string("libmodbus read failed: ") + modbus_strerror(errno);
        return false;
    }
    return true;
}

int ServeModbus() {
    // Port 0 lets the kernel pick a free port, which getsockname() reads back below.
    ModbusContext context(modbus_new_tcp("127.0.0.1", 0));
    const int listener = context ? modbus_tcp_listen(context.get(), 1) : -1;
    if (listener < 0) {
        std::fprintf(stderr, "libmodbus server did not listen\n");
        return 1;
    }
    platform::FileDescriptor listening(listener);
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // 64 holding registers have indices 0 to 63, so kAddressRegister is the last one.
    std::unique_ptr<modbus_mapping_t, void (*)(modbus_mapping_t*)> mapping(
        modbus_mapping_new(0, 0, 64, 0), modbus_mapping_free);
    mapping->tab_registers[kAddressRegister] = kModule;
    std::printf("port %u\n", static_cast<unsigned>(ntohs(address.sin_port)));
    // Stdout to a pipe is buffered in full: without the flush the starting process would not see
    // the port while this one waits in accept.
    std::fflush(stdout);
    int socket = listener;
    if (modbus_tcp_accept(context.get(), &socket) < 0) {
        return 1;
    }
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        const int n = modbus_receive(context.get(), query);
        if (n > 0) {
            modbus_reply(context.get(), query, n, mapping.get());
        } else if (n < 0) {
            return 0; // the client closed
        }
    }
}

} // namespace bench
