#include "drivers/core/SerialLineDevices.h"

#include "drivers/core/DriverCodes.h"

#include <windows.h>

// The GUIDs' storage is defined here, so this comes before the header that declares them.
#include <initguid.h>

#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace drivers {

namespace {

// One port of the system's list, as far as the list tells it.
struct ComPort {
    unsigned long number = 0;        // n of COMn
    std::wstring id;                 // the device instance ("ACPI\PNP0501\1", "PCI\VEN_...")
    std::wstring parentId;           // its parent's, for ports of a multi-port card or hub
    std::optional<ULONGLONG> ioBase; // the first I/O range the port was given
};

std::wstring InstanceId(DEVINST device) {
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    if (::CM_Get_Device_IDW(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) {
        return {};
    }
    return id;
}

// "COM12" → 12; anything else (an LPT port, a name a driver made up) is not a COM port.
std::optional<unsigned long> ComNumber(const std::wstring& name) {
    if (name.size() < 4 || name.size() > 12 || name.compare(0, 3, L"COM") != 0) {
        return std::nullopt;
    }
    unsigned long number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned long>(name[i] - L'0');
    }
    return number == 0 ? std::nullopt : std::optional<unsigned long>(number);
}

std::optional<std::wstring> PortName(HDEVINFO set, SP_DEVINFO_DATA& info) {
    const HKEY key = ::SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    wchar_t name[32] = {};
    DWORD size = sizeof name - sizeof name[0]; // room for the end the value may lack
    DWORD type = 0;
    const LONG read =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt;
    }
    return std::wstring(name);
}

std::optional<ULONGLONG> IoBase(DEVINST device) {
    LOG_CONF config = 0;
    if (::CM_Get_First_Log_Conf(&config, device, ALLOC_LOG_CONF) != CR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<ULONGLONG> base;
    RES_DES range = 0;
    if (::CM_Get_Next_Res_Des(&range, config, ResType_IO, nullptr, 0) == CR_SUCCESS) {
        IO_DES io{};
        if (::CM_Get_Res_Des_Data(range, &io, sizeof io, 0) == CR_SUCCESS) {
            base = io.IOD_Alloc_Base;
        }
        ::CM_Free_Res_Des_Handle(range);
    }
    ::CM_Free_Log_Conf_Handle(config);
    return base;
}

// The COM ports present now, in the order of their numbers.
std::vector<ComPort> PresentComPorts() {
    std::vector<ComPort> ports;
    const HDEVINFO set =
        ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        if (!::SetupDiEnumDeviceInfo(set, index, &info)) {
            break;
        }
        const auto name = PortName(set, info);
        const auto number = name ? ComNumber(*name) : std::nullopt;
        if (!number) {
            continue;
        }
        ComPort port;
        port.number = *number;
        port.id = InstanceId(info.DevInst);
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, info.DevInst, 0) == CR_SUCCESS) {
            port.parentId = InstanceId(parent);
        }
        port.ioBase = IoBase(info.DevInst);
        ports.push_back(std::move(port));
    }
    ::SetupDiDestroyDeviceInfoList(set);
    std::sort(ports.begin(), ports.end(),
              [](const ComPort& a, const ComPort& b) { return a.number < b.number; });
    return ports;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    const std::wstring start(prefix);
    return text.size() >= start.size() && _wcsnicmp(text.c_str(), prefix, start.size()) == 0;
}

// The port itself or the card or hub it belongs to sits on one of these buses.
bool OnBus(const ComPort& port, std::initializer_list<const wchar_t*> buses) {
    for (const wchar_t* bus : buses) {
        if (StartsWith(port.id, bus) || StartsWith(port.parentId, bus)) {
            return true;
        }
    }
    return false;
}

DeviceChoice Port(unsigned long number) {
    return {kOk, "\\\\.\\COM" + std::to_string(number)};
}

} // namespace

DeviceChoice SystemComPort(uint32_t comPort) {
    if (comPort == 0) {
        return {kComPortZero, {}};
    }
    // The device namespace's name reaches COM10 and above too, where the bare name does not.
    return Port(comPort);
}

DeviceChoice SystemIsaCard(uint32_t baseAddress) {
    for (const ComPort& port : PresentComPorts()) {
        if (port.ioBase && *port.ioBase == baseAddress) {
            return Port(port.number);
        }
    }
    return {kNoIsaCard, {}};
}

DeviceChoice SystemPciCard() {
    for (const ComPort& port : PresentComPorts()) {
        if (OnBus(port, {L"PCI\\"})) {
            return Port(port.number);
        }
    }
    return {kNoPciCard, {}};
}

DeviceChoice SystemUsbConverter() {
    // FTDI's own driver puts its converters on a bus of its own.
    for (const ComPort& port : PresentComPorts()) {
        if (OnBus(port, {L"USB\\", L"FTDIBUS\\", L"USBSER\\"})) {
            return Port(port.number);
        }
    }
    return {kNoUsbConverter, {}};
}

} // namespace drivers
