#pragma once
// The three ways rt417_bench makes one exchange with a peer on 127.0.0.1, besides the bare UDP
// floor (BareUdpClient): a register read of the tool through its binding and LKN1418.DLL, and a
// holding-register read of libmodbus over TCP against libmodbus's own server.

#include "bench/BareUdpClient.h"
#include "protocol/ModuleCommands.h"

#include <modbus/modbus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

constexpr uint8_t kModule = 1; // rt417-sim's address by factory default
constexpr uint8_t kAddressRegister = 63;
// The floor's request: the driver side's register read.
const BareUdpClient::Request kFloorRequest{
    kModule, protocol::kCmdRegisterRead, 0, {0, kAddressRegister, kAddressRegister, 0, 0}};

// The register read of the tool, through the binding and the driver, on a link to
// 127.0.0.1:port opened for the object's life.
class DriverSide {
public:
    explicit DriverSide(uint16_t port);
    ~DriverSide();
    DriverSide(const DriverSide&) = delete;
    DriverSide& operator=(const DriverSide&) = delete;

    bool Ok() const { return open_; }
    // One register read of the module's address; false with why in error.
    bool Exchange(std::string& error);

private:
    uint32_t handle_ = 0;
    bool open_ = false;
};

struct ModbusFree {
    void operator()(modbus_t* context) const;
};
using ModbusContext = std::unique_ptr<modbus_t, ModbusFree>;

// A libmodbus TCP client of the server at 127.0.0.1:port.
class ModbusSide {
public:
    explicit ModbusSide(uint16_t port);

    bool Ok() const { return open_; }
    // One read of holding register 63, which holds the module's address; false with why in error.
    bool Exchange(std::string& error);

private:
    ModbusContext context_;
    bool open_ = false;
};

// libmodbus's own TCP server on 127.0.0.1 with register 63 holding the module address, serving
// one client until it goes. Prints "port N" once listening; returns the exit code.
int ServeModbus();

} // namespace bench
