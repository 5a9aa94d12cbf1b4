/*
 * Loads a driver library by name and offers its functions as typed pointers. The constructor opens
 * the file in RT417_DRIVER_DIR and looks up each symbol as driver name, underscore and entry; if
 * the file does not open, the pointers stay null, so Loaded() has to be checked before a call
 * through them.
 */
#pragma once
// One of our driver libraries loaded from the build's bin folder, its seven entries resolved.

#include "driver_abi/rt417_link.h"
#include "platform/SharedLibrary.h"

#include <array>
#include <cstdint>
#include <string>

namespace drivertest {

inline const std::array<const char*, 5> kDriverNames = {"LSER418", "LKD418", "LKD1418", "LKS1418",
                                                        "LKN1418"};
inline const std::array<const char*, 7> kEntryNames = {"Version", "Init", "SetConfig", "GetConfig",
                                                       "Send",    "Done", "Error"};
// Our drivers also export the optional entry that lets links be used from several threads.
inline constexpr const char* kConcurrentEntry = "Concurrent";

inline std::string DriverPath(const std::string& name) {
    return std::string(RT417_DRIVER_DIR) + "/" + name + ".DLL";
}

class DriverLibrary {
public:
    explicit DriverLibrary(const std::string& name) : name_(name) {
        if (library_.Open(DriverPath(name))) {
            Version = Entry<rt417_version_fn>("Version");
            SetConfig = Entry<rt417_setconfig_fn>("SetConfig");
            GetConfig = Entry<rt417_getconfig_fn>("GetConfig");
            Send = Entry<rt417_send_fn>("Send");
            Done = Entry<rt417_done_fn>("Done");
            Error = Entry<rt417_error_fn>("Error");
        }
    }

    // Init has no pointer of its own because its parameters differ between drivers. Its presence
    // is checked here, and callers fetch it through Entry with the type that fits.
    bool Loaded() const {
        return Version && SetConfig && GetConfig && Send && Done && Error &&
               library_.Symbol((name_ + "_Init").c_str()) != nullptr;
    }

    // Nothing checks Fn against the exported function: calling through a wrong type is undefined
    // behaviour.
    template <typename Fn> Fn Entry(const std::string& entry) const {
        return reinterpret_cast<Fn>(library_.Symbol((name_ + "_" + entry).c_str()));
    }

    rt417_version_fn Version = nullptr;
    rt417_setconfig_fn SetConfig = nullptr;
    rt417_getconfig_fn GetConfig = nullptr;
    rt417_send_fn Send = nullptr;
    rt417_done_fn Done = nullptr;
    rt417_error_fn Error = nullptr;

private:
    std::string name_;
    // The pointers lead into this library, so keep the object alive while one of them is in use.
    platform::SharedLibrary library_;
};

} // namespace drivertest
