/*
 * Loads a driver library, looks up its entries and forwards calls to them. Init sets the previous
 * library aside, opens the new one, fills entries_ and kind_ and calls the driver; Done calls the
 * driver and unbinds. A set kind_ means a library is bound, so kind_ and entries_ change together
 * under mutex_. Driver calls take mutex_ first, then the lock shared by that kind's libraries
 * unless the driver is concurrent. The free functions at the end work on one process-wide binding.
 */
#include "links/LinkBinding.h"

#include "links/LibraryLocator.h"

#include <utility>

namespace links {

namespace {

// One lock per kind of library, shared by every binding of the process: a library that does not
// declare itself concurrent takes one call at a time.
CallLock& LibraryLock(uint8_t kind) {
    // Indexed without a range check, so kind must be below kLinkKindCount.
    static CallLock locks[data::kLinkKindCount];
    return locks[kind];
}

template <typename Fn>
Fn Entry(const platform::SharedLibrary& library, uint8_t kind, const char* name) {
    // For kind 4 and "Send" this asks for LKN1418_Send. BindEntries reads a null as a missing
    // entry.
    const std::string symbol = data::DriverEntryPrefix(kind) + name;
    return reinterpret_cast<Fn>(library.Symbol(symbol.c_str()));
}

// With kinds 0-4 this accepts 100-104 and 110-114; 105-109 belong to neither range.
bool IsBindingCode(uint32_t code) {
    return (code >= kResultLoadFailed && code < kResultLoadFailed + data::kLinkKindCount) ||
           (code >= kResultBadLibrary && code < kResultBadLibrary + data::kLinkKindCount);
}

// Takes only codes that IsBindingCode accepts. The higher range is tested first: 112 reports kind
// 2's library as bad, 102 the same library as failing to load.
std::string BindingCodeText(uint32_t code) {
    if (code >= kResultBadLibrary) {
        return "chybná knihovna " +
               data::DriverFileName(static_cast<uint8_t>(code - kResultBadLibrary));
    }
    return "chyba inicializace knihovny " +
           data::DriverFileName(static_cast<uint8_t>(code - kResultLoadFailed));
}

} // namespace

// The driver's Done is not called here, so a caller that wants its link closed must call Done
// first.
LinkBinding::~LinkBinding() = default;

// Looks up the seven entries in their fixed order; false when any is missing.
bool LinkBinding::BindEntries(uint8_t kind) {
    // Filled locally and copied at the end, so a missing entry leaves the binding unbound as
    // KeepLoaded made it.
    Entries entries;
    entries.version = Entry<rt417_version_fn>(library_, kind, "Version");
    void* init = Entry<void*>(library_, kind, "Init");
    entries.setConfig = Entry<rt417_setconfig_fn>(library_, kind, "SetConfig");
    entries.getConfig = Entry<rt417_getconfig_fn>(library_, kind, "GetConfig");
    entries.send = Entry<rt417_send_fn>(library_, kind, "Send");
    entries.done = Entry<rt417_done_fn>(library_, kind, "Done");
    entries.error = Entry<rt417_error_fn>(library_, kind, "Error");
    // The signature of Init depends on the kind. CallInit must split the kinds at the same limits,
    // or it would call a pointer left null here.
    if (kind <= data::kLinkIsa) {
        entries.initParam = reinterpret_cast<rt417_init_param_fn>(init);
    } else if (kind <= data::kLinkUsb) {
        entries.initPlain = reinterpret_cast<rt417_init_plain_fn>(init);
    } else {
        entries.initCells = reinterpret_cast<rt417_init_cells_fn>(init);
    }
    if (!(entries.version && init && entries.setConfig && entries.getConfig && entries.send &&
          entries.done && entries.error)) {
        return false;
    }
    // Optional: a library without it keeps one call at a time.
    const auto concurrent = Entry<rt417_concurrent_fn>(library_, kind, "Concurrent");
    if (concurrent != nullptr) {
        // Until the library has answered, it counts as not concurrent, so even this question is
        // asked under its lock. A refused lock or an answer other than 1 keeps the lock in use.
        const CallScope library(&LibraryLock(kind));
        entries.concurrent = !library.Refused() && concurrent() == 1;
    }
    entries_ = entries;
    kind_ = kind;
    return true;
}

// A null result means no lock is needed, which CallScope does not count as a refusal. Call it only
// while kind_ is set.
CallLock* LinkBinding::LibraryCallLock() const {
    return entries_.concurrent ? nullptr : &LibraryLock(*kind_);
}

// Leaves library_ ready for the next Open. keptLoaded_ holds one reference per path: with three
// Inits of the same file and no Done between, the second moves the library into the list and the
// third closes the extra reference.
void LinkBinding::KeepLoaded() {
    entries_ = Entries{};
    kind_.reset();
    if (!library_.IsOpen()) {
        return;
    }
    for (const platform::SharedLibrary& kept : keptLoaded_) {
        if (kept.Path() == library_.Path()) {
            // The file is held already: this reference only counts once more in the loader.
            library_.Close();
            return;
        }
    }
    keptLoaded_.push_back(std::move(library_));
}

// Runs with mutex_ held by Init. A refusal here leaves the library bound, so a 10 from Init does
// not prove that nothing is bound.
uint32_t LinkBinding::CallInit(uint32_t* handle, driver_abi::OpenCells& params) {
    const CallScope library(LibraryCallLock());
    if (library.Refused()) {
        return kResultNotBound;
    }
    if (*kind_ <= data::kLinkIsa) {
        return entries_.initParam(handle, static_cast<uint32_t>(params[0]));
    }
    if (*kind_ <= data::kLinkUsb) {
        return entries_.initPlain(handle);
    }
    return entries_.initCells(handle, params.data());
}

uint32_t LinkBinding::Init(uint8_t kind, uint32_t* handle, const driver_abi::OpenCells& params) {
    // The driver gets a copy of the cells, so it cannot change the caller's. A text that cell 0
    // points to is not copied and must live until Init returns.
    driver_abi::OpenCells privateParams = params;
    const CallScope lock(&mutex_);
    if (lock.Refused()) {
        return kResultNotBound;
    }
    // Released only when the binding ends: a driver whose Init failed may have left a thread
    // running, and one rebound away from may still hold its link.
    KeepLoaded();
    // Checked after KeepLoaded, so an Init with a bad kind still unbinds the library in use.
    if (kind >= data::kLinkKindCount) {
        return kResultNotBound;
    }
    const std::string file =
        LocateLibrary(data::DriverFileName(kind), ProcessLibrarySearch(LibraryDirectory()));
    if (file.empty() || !library_.Open(file)) {
        return kResultLoadFailed + kind;
    }
    // On failure no entry has been called yet, so the library is closed at once instead of joining
    // keptLoaded_.
    if (!BindEntries(kind)) {
        library_.Close();
        return kResultBadLibrary + kind;
    }
    return CallInit(handle, privateParams);
}

// mutex_ stays held through the call, so an Init or Done on another thread waits and cannot unload
// the library while it runs. A refused lock gives the same code as an unbound library.
template <typename Call> uint32_t LinkBinding::CallBound(const Call& call) {
    const CallScope lock(&mutex_);
    if (lock.Refused() || !kind_) {
        return kResultNotBound;
    }
    const CallScope library(LibraryCallLock());
    if (library.Refused()) {
        return kResultNotBound;
    }
    return call();
}

uint32_t LinkBinding::SetConfig(uint32_t handle, uint32_t baud, uint32_t timing, uint32_t mode) {
    return CallBound([&] { return entries_.setConfig(handle, baud, timing, mode); });
}

uint32_t LinkBinding::Send(uint32_t handle, const TransferBlock& request, TransferBlock& answer,
                           uint32_t* status, uint32_t* result) {
    return CallBound(
        [&] { return entries_.send(handle, request.data(), answer.data(), status, result); });
}

uint32_t LinkBinding::Done(uint32_t* handle) {
    const CallScope lock(&mutex_);
    if (lock.Refused() || !kind_) {
        return kResultNotBound;
    }
    // A refusal inside this block returns with the library still bound, so Done can be called
    // again later.
    uint32_t result = 0;
    {
        const CallScope library(LibraryCallLock());
        if (library.Refused()) {
            return kResultNotBound;
        }
        result = entries_.done(handle);
    }
    // Unbinds whatever the driver returned, so a second Done gives 10. The entry pointers go
    // first, as they point into the library being closed.
    entries_ = Entries{};
    kind_.reset();
    library_.Close();
    return result;
}

// Codes below 100 need the bound driver, and without one the buffer stays as given. From 100 up
// the text is made here without a library, so a failed load can still be explained.
uint32_t LinkBinding::ErrorText(uint32_t code, data::TextBuffer& buffer) {
    if (code < kResultLoadFailed) {
        return CallBound([&] { return entries_.error(code, buffer.data()); });
    }
    data::TextToBuffer(IsBindingCode(code) ? BindingCodeText(code) : "neznámý chybový kód", buffer);
    return 0;
}

std::string LinkBinding::MessageText(uint32_t code) {
    data::TextBuffer buffer{};
    ErrorText(code, buffer);
    return data::BufferToText(buffer);
}

// Asked from inside a call of this binding, the answer is "unbound": nothing may be told of a
// state that is in the middle of changing.
std::optional<uint8_t> LinkBinding::BoundKind() const {
    // Waits while another thread's call on this binding runs, which can last a whole Send.
    const CallScope lock(&mutex_);
    return lock.Refused() ? std::nullopt : kind_;
}

bool LinkBinding::BoundConcurrent() const {
    const CallScope lock(&mutex_);
    return !lock.Refused() && kind_.has_value() && entries_.concurrent;
}

// A refusal also gives 0, so 0 does not prove that the list is empty.
std::size_t LinkBinding::KeptLoadedCount() const {
    const CallScope lock(&mutex_);
    return lock.Refused() ? 0 : keptLoaded_.size();
}

void LinkBinding::SetLibraryDirectory(const std::string& directory) {
    // A lock apart from mutex_ lets the folder be set during a driver call; the next Init to
    // search uses it.
    const std::lock_guard<std::mutex> lock(directoryMutex_);
    onlyDirectory_ = directory;
}

std::string LinkBinding::LibraryDirectory() const {
    const std::lock_guard<std::mutex> lock(directoryMutex_);
    return onlyDirectory_;
}

LinkBinding& DefaultLinkBinding() {
    static LinkBinding binding;
    return binding;
}

std::string LinkLibraryFileName(uint8_t kind) {
    return data::DriverFileName(kind);
}

void LinkSetLibraryDirectory(const std::string& directory) {
    DefaultLinkBinding().SetLibraryDirectory(directory);
}

uint32_t LinkInit(uint8_t kind, uint32_t* handle, const driver_abi::OpenCells& params) {
    return DefaultLinkBinding().Init(kind, handle, params);
}

uint32_t LinkSetConfig(uint8_t kind, uint32_t handle, uint32_t baud, uint32_t timing,
                       uint32_t mode) {
    // kind is only checked for range and does not select a library: kind 1 passed while kind 4 is
    // bound reaches the driver of kind 4.
    if (kind >= data::kLinkKindCount) {
        return kResultNotBound;
    }
    return DefaultLinkBinding().SetConfig(handle, baud, timing, mode);
}

uint32_t LinkSend(uint8_t kind, uint32_t handle, const TransferBlock& request,
                  TransferBlock& answer, uint32_t* status, uint32_t* result) {
    if (kind >= data::kLinkKindCount) {
        return kResultNotBound;
    }
    return DefaultLinkBinding().Send(handle, request, answer, status, result);
}

uint32_t LinkDone(uint8_t kind, uint32_t* handle) {
    if (kind >= data::kLinkKindCount) {
        return kResultNotBound;
    }
    return DefaultLinkBinding().Done(handle);
}

uint32_t LinkErrorText(uint8_t kind, uint32_t code, data::TextBuffer& buffer) {
    // Codes from 100 up carry their kind in the number, so 104 gets its text even when kind is out
    // of range.
    if (code < kResultLoadFailed && kind >= data::kLinkKindCount) {
        return kResultNotBound;
    }
    return DefaultLinkBinding().ErrorText(code, buffer);
}

std::string MessageText(uint8_t kind, uint32_t code) {
    // Starts zeroed because LinkErrorText can return without writing to it, and its result is not
    // looked at here.
    data::TextBuffer buffer{};
    LinkErrorText(kind, code, buffer);
    return data::BufferToText(buffer);
}

} // namespace links
