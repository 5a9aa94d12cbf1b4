/*
 * Loads one driver library at a time and forwards the link calls to its entries. LinkInit lets go
 * of the previous library, binds the new one and opens the link; LinkSetConfig and LinkSend then
 * work through the stored entries until LinkDone clears them and closes the library. All of them
 * share the one state behind State(), where null entries mean that nothing is bound. Failures to
 * load or bind get codes of their own, which LinkErrorText words without a driver.
 */
#include "link/LinkBinding.h"

#include "link/LibraryLocator.h"
#include "link/rt417_link.h"
#include "platform/SharedLibrary.h"

#include <utility>
#include <vector>

namespace {

// After a successful bind exactly one of the three init pointers is set, the one whose signature
// fits the kind.
struct TLinkEntries {
    rt417_version_fn version = nullptr;
    rt417_init_param_fn initParam = nullptr; // kinds 0 and 1
    rt417_init_plain_fn initPlain = nullptr; // kinds 2 and 3
    rt417_init_cells_fn initCells = nullptr; // kind 4
    rt417_setconfig_fn setConfig = nullptr;
    rt417_getconfig_fn getConfig = nullptr;
    rt417_send_fn send = nullptr;
    rt417_done_fn done = nullptr;
    rt417_error_fn error = nullptr;
};

// The binding state: the one library bound and its entries, for the whole process.
struct TBindingState {
    platform::SharedLibrary library;
    TLinkEntries entries;
    // Whether the bound library's Init opened a link that no LinkDone has closed yet.
    bool linkOpen = false;
    // Libraries rebound away from while their link was still open: the driver may still hold
    // that link's resources, so they stay loaded until the process ends.
    std::vector<platform::SharedLibrary> leftOpen;
    // Handed to the library search at each LinkInit; rebinding leaves it as it was.
    std::string onlyDirectory;
};

TBindingState& State() {
    static TBindingState state;
    return state;
}

template <typename Fn>
Fn Entry(const platform::SharedLibrary& library, uint8_t kind, const char* name) {
    const std::string symbol = DriverEntryPrefix(kind) + name;
    return reinterpret_cast<Fn>(library.Symbol(symbol.c_str()));
}

// Looks up the seven entries in their fixed order; false when any is missing.
bool BindEntries(const platform::SharedLibrary& library, uint8_t kind, TLinkEntries& entries) {
    entries.version = Entry<rt417_version_fn>(library, kind, "Version");
    // Held untyped because the signature of Init depends on the kind; the cast follows below.
    void* init = Entry<void*>(library, kind, "Init");
    entries.setConfig = Entry<rt417_setconfig_fn>(library, kind, "SetConfig");
    entries.getConfig = Entry<rt417_getconfig_fn>(library, kind, "GetConfig");
    entries.send = Entry<rt417_send_fn>(library, kind, "Send");
    entries.done = Entry<rt417_done_fn>(library, kind, "Done");
    entries.error = Entry<rt417_error_fn>(library, kind, "Error");
    if (kind <= kLinkIsa)
        entries.initParam = reinterpret_cast<rt417_init_param_fn>(init);
    else if (kind <= kLinkUsb)
        entries.initPlain = reinterpret_cast<rt417_init_plain_fn>(init);
    else
        entries.initCells = reinterpret_cast<rt417_init_cells_fn>(init);
    return entries.version && init && entries.setConfig && entries.getConfig && entries.send &&
           entries.done && entries.error;
}

// Unbinds the library bound before. One whose Init failed is released now (its entries served
// LinkDone and LinkErrorText until this point); one whose link is still open stays loaded.
void LetGoOfBoundLibrary(TBindingState& state) {
    state.entries = TLinkEntries{};
    if (!state.library.IsOpen())
        return;
    // The move must come before Close, or the library with the open link would be closed too.
    if (state.linkOpen)
        state.leftOpen.push_back(std::move(state.library));
    state.library.Close();
    state.linkOpen = false;
}

// The kind ranges must match those in BindEntries, since the other two init pointers are null.
// Kinds 0 and 1 receive just the first cell, cut to 32 bits.
uint32_t CallInit(const TLinkEntries& entries, uint8_t kind, uint32_t* handle,
                  TOpenParams& params) {
    if (kind <= kLinkIsa)
        return entries.initParam(handle, static_cast<uint32_t>(params[0]));
    if (kind <= kLinkUsb)
        return entries.initPlain(handle);
    return entries.initCells(handle, params.data());
}

// Each of the two code ranges has one code per kind: kResultLoadFailed + 2 says that the library
// of kind 2 did not load.
bool IsBindingCode(uint32_t code) {
    return (code >= kResultLoadFailed && code < kResultLoadFailed + kLinkKindCount) ||
           (code >= kResultBadLibrary && code < kResultBadLibrary + kLinkKindCount);
}

// Call it only with a code that IsBindingCode accepts, as the subtraction must give a valid kind.
// The higher range is tested first.
std::string BindingCodeText(uint32_t code) {
    if (code >= kResultBadLibrary)
        return "chybná knihovna " + DriverFileName(static_cast<uint8_t>(code - kResultBadLibrary));
    return "chyba inicializace knihovny " +
           DriverFileName(static_cast<uint8_t>(code - kResultLoadFailed));
}

} // namespace

std::string LinkLibraryFileName(uint8_t kind) {
    return DriverFileName(kind);
}

void LinkSetLibraryDirectory(const std::string& directory) {
    State().onlyDirectory = directory;
}

uint32_t LinkInit(uint8_t kind, uint32_t* handle, const TOpenParams& params) {
    // Kind 4's Init gets a writable pointer to the cells, so it works on a copy and the caller's
    // stay unchanged.
    TOpenParams privateParams = params;
    TBindingState& state = State();
    // Runs before the kind is checked, so even a call with an invalid kind unbinds the previous
    // library.
    LetGoOfBoundLibrary(state);
    if (kind >= kLinkKindCount)
        return kResultNotBound;

    const std::string file =
        LocateLibrary(DriverFileName(kind), ProcessLibrarySearch(state.onlyDirectory));
    if (file.empty() || !state.library.Open(file))
        return kResultLoadFailed + kind;

    // Filled locally and stored only when complete: after a failed bind the state's entries stay
    // null and later calls return kResultNotBound.
    TLinkEntries entries;
    if (!BindEntries(state.library, kind, entries)) {
        state.library.Close();
        return kResultBadLibrary + kind;
    }
    state.entries = entries;
    const uint32_t result = CallInit(entries, kind, handle, privateParams);
    // A failed Init keeps the library and its entries bound, so that LinkErrorText can still ask
    // the driver about the code.
    state.linkOpen = result == 0;
    return result;
}

uint32_t LinkSetConfig(uint8_t kind, uint32_t handle, uint32_t baud, uint32_t timing,
                       uint32_t mode) {
    const TLinkEntries& entries = State().entries;
    // kind is checked for range only; the call goes to whichever library is bound.
    if (kind >= kLinkKindCount || !entries.setConfig)
        return kResultNotBound;
    return entries.setConfig(handle, baud, timing, mode);
}

uint32_t LinkSend(uint8_t kind, uint32_t handle, const TTransferBlock& request,
                  TTransferBlock& answer, uint32_t* status, uint32_t* result) {
    const TLinkEntries& entries = State().entries;
    if (kind >= kLinkKindCount || !entries.send)
        return kResultNotBound;
    return entries.send(handle, request.data(), answer.data(), status, result);
}

uint32_t LinkDone(uint8_t kind, uint32_t* handle) {
    TBindingState& state = State();
    if (kind >= kLinkKindCount || !state.entries.done)
        return kResultNotBound;
    // The library is closed whatever done returns. The entries are cleared first, as they would
    // point into unloaded code. A driver's message text must therefore be fetched before this
    // call; afterwards LinkErrorText returns kResultNotBound for driver codes until another
    // LinkInit binds a library.
    const uint32_t result = state.entries.done(handle);
    state.entries = TLinkEntries{};
    state.library.Close();
    state.linkOpen = false;
    return result;
}

uint32_t LinkErrorText(uint8_t kind, uint32_t code, TTextBuffer& buffer) {
    // Codes below kResultLoadFailed belong to the driver and need a bound library; the rest are
    // worded here, with a general text for unknown ones.
    if (code < kResultLoadFailed) {
        const TLinkEntries& entries = State().entries;
        if (kind >= kLinkKindCount || !entries.error)
            return kResultNotBound;
        return entries.error(code, buffer.data());
    }
    TextToBuffer(IsBindingCode(code) ? BindingCodeText(code) : "neznámý chybový kód", buffer);
    return 0;
}

std::string MessageText(uint8_t kind, uint32_t code) {
    // Zeroed first, because LinkErrorText leaves the buffer untouched when nothing is bound, and
    // its result is not looked at here.
    TTextBuffer buffer{};
    LinkErrorText(kind, code, buffer);
    return BufferToText(buffer);
}
