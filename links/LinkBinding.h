#pragma once
// Binding of a link driver library, loaded at run time.
//
// A LinkBinding holds one library for one link kind at a time: its file, its seven entries and
// the link kind they belong to. The tool's functions LinkInit, LinkSetConfig, LinkSend, LinkDone
// and LinkErrorText work on one default binding for the whole process; a program with several
// buses holds one binding per kind (and one per bus when buses share a kind).
//
// Threads: a binding may be used from any thread. Its own state is guarded by its own lock, held
// for every call into its library, so calls through one binding come one at a time. A library
// that declares itself concurrent (its optional Concurrent entry returns 1) is called under that
// lock only: bindings of one kind then reach their own links at the same time. Every other
// library is also called under the lock of its kind, which every binding of the process shares:
// such a driver sees one call at a time, even when several of its links are used from different
// threads through several bindings. Both locks are plain: a call that would start from inside
// another on the same thread (a library calling back) is refused with 10 rather than let into a
// library that has not returned. The windows' message runs happen between calls, never in one.

#include "data/ProgramData.h"
#include "data/TextBuffer.h"
#include "driver_abi/rt417_link.h"
#include "links/CallLock.h"
#include "links/ResultCodes.h"
#include "platform/SharedLibrary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace links {

// Request and answer blocks of a transaction.
using TransferBlock = std::array<uint32_t, 100>;

class LinkBinding {
public:
    LinkBinding() = default;
    // Releases the bound library and every one kept loaded (see Init).
    ~LinkBinding();
    LinkBinding(const LinkBinding&) = delete;
    LinkBinding& operator=(const LinkBinding&) = delete;

    // Unbinds the library bound before without releasing it (its file stays loaded for the
    // binding's life, since its driver may still hold a link or a thread; one reference per file
    // however often Init runs), then loads the kind's library,
    // binds its seven entries (and the optional Concurrent, asked once) and calls Init in the
    // kind's shape with a private copy of the cells. Init's result is returned unchanged, and the
    // library stays bound whatever it is. 10 for a kind above 4, 100 + kind when the library does
    // not load, 110 + kind when it lacks an entry (it is then released at once).
    uint32_t Init(uint8_t kind, uint32_t* handle, const driver_abi::OpenCells& params);
    // The bound library's SetConfig, Send and Done; 10 when nothing is bound. Done releases the
    // library whatever Done returned.
    uint32_t SetConfig(uint32_t handle, uint32_t baud, uint32_t timing, uint32_t mode);
    uint32_t Send(uint32_t handle, const TransferBlock& request, TransferBlock& answer,
                  uint32_t* status, uint32_t* result);
    uint32_t Done(uint32_t* handle);
    // Codes below 100: the bound library's Error (10 and the buffer untouched when nothing is
    // bound). From 100 up: the binding's own text, or "neznámý chybový kód"; result 0.
    uint32_t ErrorText(uint32_t code, data::TextBuffer& buffer);
    // ErrorText into a cleared buffer, as text.
    std::string MessageText(uint32_t code);

    // The kind whose entries are bound, or nothing.
    std::optional<uint8_t> BoundKind() const;
    // Whether the bound library takes calls for different links at once (false when unbound).
    bool BoundConcurrent() const;
    // How many libraries are kept loaded after being unbound (at most one per library file).
    std::size_t KeptLoadedCount() const;
    // Tests name the one folder libraries are loaded from; empty restores the normal search.
    void SetLibraryDirectory(const std::string& directory);
    // The folder set above; empty for the normal search.
    std::string LibraryDirectory() const;

private:
    struct Entries {
        rt417_version_fn version = nullptr;
        rt417_init_param_fn initParam = nullptr; // kinds 0 and 1
        rt417_init_plain_fn initPlain = nullptr; // kinds 2 and 3
        rt417_init_cells_fn initCells = nullptr; // kind 4
        rt417_setconfig_fn setConfig = nullptr;
        rt417_getconfig_fn getConfig = nullptr;
        rt417_send_fn send = nullptr;
        rt417_done_fn done = nullptr;
        rt417_error_fn error = nullptr;
        bool concurrent = false; // the optional Concurrent entry returned 1
    };

    bool BindEntries(uint8_t kind);
    // call() under the binding's lock and the library's, or 10 when nothing is bound or a call
    // is already running on this thread.
    template <typename Call> uint32_t CallBound(const Call& call);
    uint32_t CallInit(uint32_t* handle, driver_abi::OpenCells& params);
    // The lock held around a call into the bound library: the kind's, or none for a concurrent
    // library.
    CallLock* LibraryCallLock() const;
    // Keeps the bound library's file loaded (once per file) and unbinds it.
    void KeepLoaded();

    mutable CallLock mutex_;
    platform::SharedLibrary library_;
    std::optional<uint8_t> kind_; // set while entries_ are bound
    Entries entries_;
    // Libraries unbound by a later Init, one per file: loaded until the binding ends.
    std::vector<platform::SharedLibrary> keptLoaded_;
    mutable std::mutex directoryMutex_; // never held across a call into a library
    std::string onlyDirectory_;
};

// The binding behind the functions below, for the whole process.
LinkBinding& DefaultLinkBinding();

// The tool's binding functions, on the default binding. A kind above 4 gives 10 and calls
// nothing; otherwise the kind is not compared with the one bound.
uint32_t LinkInit(uint8_t kind, uint32_t* handle, const driver_abi::OpenCells& params);
uint32_t LinkSetConfig(uint8_t kind, uint32_t handle, uint32_t baud, uint32_t timing,
                       uint32_t mode);
uint32_t LinkSend(uint8_t kind, uint32_t handle, const TransferBlock& request,
                  TransferBlock& answer, uint32_t* status, uint32_t* result);
uint32_t LinkDone(uint8_t kind, uint32_t* handle);
uint32_t LinkErrorText(uint8_t kind, uint32_t code, data::TextBuffer& buffer);

// The message text for a link kind and a result code, as every window shows it: LinkErrorText
// into a cleared buffer, then BufferToText.
std::string MessageText(uint8_t kind, uint32_t code);

// The file name of a kind's library ("LKN1418.DLL"), or empty for a kind above 4.
std::string LinkLibraryFileName(uint8_t kind);

// Tests name the one folder the default binding loads libraries from; an empty text restores the
// normal search (the executable's folder, then ../lib/rt417/ beside it, then the system's search
// by bare file name).
void LinkSetLibraryDirectory(const std::string& directory);

} // namespace links
