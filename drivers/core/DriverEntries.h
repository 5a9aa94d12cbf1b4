#pragma once
// The entries of a link driver, shared by all five: each driver's entry file defines its Init,
// which says how its link is opened through GuardedInit, and
// RT417_DRIVER_COMMON_ENTRIES(prefix) for the other six and the optional Concurrent. Every entry
// checks its handle and pointers and answers with a driver code, never with an exception. The
// entries may be called from several threads at once for different handles.

#include "driver_abi/rt417_link.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/Transport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>

namespace drivers {

// Opens a driver's link; returns a driver code and, on success, the transport.
using TransportOpener = std::function<uint32_t(std::unique_ptr<Transport>&)>;

// Runs the body of a C entry: no exception may leave through it into a host that cannot take
// one. Running out of memory becomes kOutOfMemory, anything else kInternalFault.
template <typename Body> uint32_t Guarded(const Body& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalFault;
    }
}

uint32_t DriverVersion();
uint32_t DriverConcurrent();
uint32_t InitLink(uint32_t* handle, const TransportOpener& open);
// The body of an Init entry: InitLink, guarded, the opener wrapped inside the guard.
template <typename Opener> uint32_t GuardedInit(uint32_t* handle, const Opener& open) noexcept {
    return Guarded([&] { return InitLink(handle, TransportOpener(open)); });
}
uint32_t SetLinkConfig(uint32_t handle, uint32_t baud, uint32_t timing, uint32_t mode);
uint32_t GetLinkConfig(uint32_t handle, uint32_t* baud, uint32_t* timing, uint32_t* mode);
uint32_t SendRequest(uint32_t handle, const uint32_t* request, uint32_t* answer, uint32_t* status,
                     uint32_t* result);
uint32_t CloseLink(uint32_t* handle);
uint32_t CodeText(uint32_t code, uint32_t* text);

} // namespace drivers

// Defines and exports prefix_Version, _SetConfig, _GetConfig, _Send, _Done, _Error and
// _Concurrent.
#define RT417_DRIVER_COMMON_ENTRIES(prefix)                                                        \
    extern "C" {                                                                                   \
    RT417_EXPORT uint32_t RT417_CALL prefix##_Version(void) {                                      \
        return drivers::Guarded([&] { return drivers::DriverVersion(); });                         \
    }                                                                                              \
    RT417_EXPORT uint32_t RT417_CALL prefix##_SetConfig(uint32_t handle, uint32_t baud,            \
                                                        uint32_t timing, uint32_t mode) {          \
        return drivers::Guarded(                                                                   \
            [&] { return drivers::SetLinkConfig(handle, baud, timing, mode); });                   \
    }                                                                                              \
    RT417_EXPORT uint32_t RT417_CALL prefix##_GetConfig(uint32_t handle, uint32_t* baud,           \
                                                        uint32_t* timing, uint32_t* mode) {        \
        return drivers::Guarded(                                                                   \
            [&] { return drivers::GetLinkConfig(handle, baud, timing, mode); });                   \
    }                                                                                              \
    RT417_EXPORT uint32_t RT417_CALL prefix##_Send(uint32_t handle, const uint32_t* request,       \
                                                   uint32_t* answer, uint32_t* status,             \
                                                   uint32_t* result) {                             \
        return drivers::Guarded(                                                                   \
            [&] { return drivers::SendRequest(handle, request, answer, status, result); });        \
    }                                                                                              \
    RT417_EXPORT uint32_t RT417_CALL prefix##_Done(uint32_t* handle) {                             \
        return drivers::Guarded([&] { return drivers::CloseLink(handle); });                       \
    }                                                                                              \
    RT417_EXPORT uint32_t RT417_CALL prefix##_Error(uint32_t code, uint32_t* text) {               \
        return drivers::Guarded([&] { return drivers::CodeText(code, text); });                    \
    }                                                                                              \
    RT417_EXPORT uint32_t RT417_CALL prefix##_Concurrent(void) {                                   \
        return drivers::Guarded([&] { return drivers::DriverConcurrent(); });                      \
    }                                                                                              \
    }                                                                                              \
    static_assert(std::is_same_v<decltype(&prefix##_Version), rt417_version_fn> &&                 \
                      std::is_same_v<decltype(&prefix##_SetConfig), rt417_setconfig_fn> &&         \
                      std::is_same_v<decltype(&prefix##_GetConfig), rt417_getconfig_fn> &&         \
                      std::is_same_v<decltype(&prefix##_Send), rt417_send_fn> &&                   \
                      std::is_same_v<decltype(&prefix##_Done), rt417_done_fn> &&                   \
                      std::is_same_v<decltype(&prefix##_Error), rt417_error_fn> &&                 \
                      std::is_same_v<decltype(&prefix##_Concurrent), rt417_concurrent_fn>,         \
                  "entries must match the driver interface")
