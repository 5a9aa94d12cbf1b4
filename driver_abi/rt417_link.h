/*
 * rt417_link.h - the interface between the RT-417 tool and a link driver library.
 *
 * Principles
 * ----------
 * - A link driver library serves one kind of link to RT-417 modules and exports seven required
 *   entries, each named with the library's prefix followed by Version, Init, SetConfig,
 *   GetConfig, Send, Done and Error. A library that lacks any of the seven is refused by the
 *   tool, even though Version and GetConfig are never called. One more entry, Concurrent, is
 *   optional (see Threads).
 *
 *     link kind  file          prefix     Init shape
 *     0          LSER418.DLL   LSER418_   rt417_init_param_fn  (param = COM port number)
 *     1          LKD418.DLL    LKD418_    rt417_init_param_fn  (param = ISA base address)
 *     2          LKD1418.DLL   LKD1418_   rt417_init_plain_fn
 *     3          LKS1418.DLL   LKS1418_   rt417_init_plain_fn
 *     4          LKN1418.DLL   LKN1418_   rt417_init_cells_fn  (cells, see below)
 *
 *   The file names are the same on every platform; on Linux they are ordinary ELF shared
 *   objects, loaded with every symbol resolved at once.
 * - Entries use C linkage and the platform's default calling convention (__stdcall on 32-bit
 *   Windows, see RT417_CALL). Every number, handle and result is a uint32_t.
 * - A result of 0 is success. Results 1-99 are the driver's own codes; Error turns each into a
 *   text. Two codes keep the tool's meanings and must not be used for a driver's own faults:
 *   9 (the tool could not build a request) and 10 (link kind outside 0-4 or entry not bound).
 *   The driver still gives a text for them, and for 0.
 * - A handle is a small non-zero number that the driver maps to one open link. 0 is never a
 *   valid handle. Every entry must survive a handle it never issued or has already closed, and
 *   a null pointer, by returning a driver code: never by crashing.
 * - All memory passed to an entry belongs to the caller and is valid only during the call;
 *   a driver keeps no pointer to it. A driver allocates nothing the caller must free.
 * - Send blocks until the answer has arrived or the driver's time-out has passed; it never
 *   blocks without end.
 * - Results as the tool reads them. Init's and SetConfig's result is taken whole: 0 is success,
 *   1-99 are shown with Error's text, and 100 and above are the tool's own codes (100-104: a
 *   library that did not load, 110-114: a library that lacks an entry; any other: "neznámý
 *   chybový kód"), so a driver must never return them. Send's result (its return value, or
 *   *result when the return value is 0) counts as success only when all 32 bits are 0; a
 *   failure is shown by its low 8 bits (300 as the text of 44), and a failure whose low 8 bits
 *   are 0 (256, 512, ...) as "neznámý chybový kód", never as success. Codes 100 and above never
 *   reach Error.
 * - An Init that returns 0 must store a non-zero handle; one that stores none is shown as a
 *   failed connection with the tool's own text.
 *
 * Threads
 * -------
 *   Unless a library says otherwise, calls into it come one at a time: the tool makes every call
 *   into such a library under one lock per link kind, shared by everything in the process that
 *   uses that kind. A driver may therefore keep its state without locks of its own. It may not
 *   assume one thread: a program that serves several buses (several links of one driver) calls
 *   from one thread per bus, each call still under that lock, and a link may be used from a
 *   thread other than the one that opened it.
 *
 *   A library may export an eighth, optional entry, <prefix>Concurrent (rt417_concurrent_fn).
 *   When it is present and returns 1, the tool may call the library from several threads at
 *   once for different handles: calls for one handle still come one at a time, while Init and
 *   Done (of other links), SetConfig, GetConfig, Send and Error may run meanwhile on other
 *   threads. Such a library guards its own state; one bus's slow answer then no longer holds up
 *   the other buses of its kind. The tool calls Concurrent once after binding the library, under
 *   the kind's lock. A library without it, or whose Concurrent returns anything but 1, keeps the
 *   rule of one call at a time; its absence is not an error. Our own drivers export it and
 *   guard each link with a lock of its own.
 *
 * Life of a library in the tool
 * -----------------------------
 *   1. The tool loads the file and looks up all seven entries; a missing one makes it release
 *      the library at once, without calling anything. Then it looks up Concurrent, and calls it
 *      when present.
 *   2. Init. Whatever it returns, the library stays loaded: after a failed Init the tool may
 *      still call Error, and Done with the handle variable as it holds it (often 0).
 *   3. After a successful Init: SetConfig, then any number of Send and Error calls.
 *   4. Done, then the tool releases its reference whatever Done returned; with no other
 *      reference left the library is unloaded.
 *   Each connection attempt loads the library and looks up its entries again. A library whose
 *   Init failed, or that still had a link open when the tool bound another one, is not released:
 *   the tool keeps that reference until it ends. Loading a file that is still loaded only counts
 *   a reference, so such a library sees its next Init with its static state as it left it,
 *   without having been unloaded; it must take a second Init after a failed one. A library
 *   that was released may be loaded again later, so Done must leave nothing running (no thread,
 *   no timer) that lives in the library's code; a thread left running after a failed Init is
 *   safe from unloading until the tool ends.
 *
 * Where the tool finds a library
 * ------------------------------
 *   The directory of the tool's executable, then ../lib/rt417/ beside it, then the absolute
 *   entries of the library search path (LD_LIBRARY_PATH on Linux), then the system's own
 *   search by bare file name. Never the current directory. The first file of the right name
 *   found is used, even if it then fails to load.
 *
 * Building a driver on Linux
 * --------------------------
 *   One shared object with the file name of its kind, no "lib" prefix, symbols hidden but for
 *   the seven entries and, when it declares it, Concurrent (marked RT417_EXPORT), for example:
 *       c++ -std=c++17 -shared -fPIC -fvisibility=hidden -o LKN1418.DLL lkn1418.cpp
 *   An entry is declared with the types below, e.g.
 *       extern "C" RT417_EXPORT uint32_t RT417_CALL LKN1418_Send(uint32_t handle,
 *           const uint32_t *request, uint32_t *answer, uint32_t *status, uint32_t *result);
 */
#ifndef RT417_LINK_H
#define RT417_LINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define RT417_CALL __stdcall
#else
#define RT417_CALL
#endif

/* Marks an entry a driver exports; everything else in a driver stays hidden. */
#if defined(_WIN32)
#define RT417_EXPORT __declspec(dllexport)
#else
#define RT417_EXPORT __attribute__((visibility("default")))
#endif

/* Size in cells of the request and answer blocks of Send. */
#define RT417_BLOCK_CELLS 100
/* Size in cells of a text buffer of Error. */
#define RT417_TEXT_CELLS 100
/* Size in cells of the parameter block of the cells-shaped Init. */
#define RT417_OPEN_CELLS 16

/* Result codes that keep the tool's meaning in every driver. */
#define RT417_OK 0u
#define RT417_REQUEST_NOT_BUILT 9u
#define RT417_NOT_BOUND 10u

/*
 * Version: the driver's version number, in a form of the driver's choosing. Never called by
 * the tool, but must be present.
 */
typedef uint32_t(RT417_CALL* rt417_version_fn)(void);

/*
 * Init, kinds 0 and 1: opens the link. param is the COM port number n of COMn (kind 0) or the
 * I/O base address of the ISA card (kind 1).
 * On success returns 0 and stores the new handle in *handle. On failure returns a driver code;
 * *handle is then left as the caller gave it.
 */
typedef uint32_t(RT417_CALL* rt417_init_param_fn)(uint32_t* handle, uint32_t param);

/* Init, kinds 2 and 3: as above, without a parameter (the driver finds its device). */
typedef uint32_t(RT417_CALL* rt417_init_plain_fn)(uint32_t* handle);

/*
 * Init, kind 4: as above, with RT417_OPEN_CELLS parameter cells, each wide enough for a
 * pointer:
 *   cells[0]  address of a zero-terminated text (Windows-1250) with the converter's IPv4
 *             address in dotted-decimal form, such as "127.0.0.1";
 *   cells[1]  UDP port of the converter (1-65535);
 *   cells[2]  UDP time-out in milliseconds for one answer; 0 means the driver's default;
 *   cells[3..15] zero.
 * The cells and the text are valid only during the call; the driver copies what it keeps.
 */
typedef uint32_t(RT417_CALL* rt417_init_cells_fn)(uint32_t* handle, const intptr_t* cells);

/*
 * SetConfig: sets the baud rate of the line in Bd, the timing value (the longest silence in
 * milliseconds allowed between two bytes of one answer) and the mode (the tool always passes 2:
 * 8 data bits, no parity, 1 stop bit). A driver whose link carries no baud rate stores the
 * values and returns 0.
 */
typedef uint32_t(RT417_CALL* rt417_setconfig_fn)(uint32_t handle, uint32_t baud, uint32_t timing,
                                                 uint32_t mode);

/*
 * GetConfig: gives back the values of the last SetConfig (or the driver's defaults). Never
 * called by the tool, but must be present. On failure the outputs are left unchanged.
 */
typedef uint32_t(RT417_CALL* rt417_getconfig_fn)(uint32_t handle, uint32_t* baud, uint32_t* timing,
                                                 uint32_t* mode);

/*
 * Send: one transaction with the module.
 * request: RT417_BLOCK_CELLS cells, each holding one byte zero-extended:
 *   0 module address, 1 command, 2 index, 3 D0, 4 D1, 5 D2, 6 D3, 7 D4; cells 8-99 are unused.
 * On an answer from the module:
 *   answer cells 0-3 := the answer's D1-D4, *status := the answer's D0,
 *   *result := 0 when the module did the command, else the driver's code for the module's
 *   refusal; the return value equals *result.
 * On a link failure (time-out, device lost, bad handle): returns the driver code, *result holds
 * the same code, and answer cells 0-3 and *status are 0 (when the pointers are valid).
 * Answer cells 4-99 are not written.
 * The tool takes a non-zero return value as the result even when *result is 0.
 */
typedef uint32_t(RT417_CALL* rt417_send_fn)(uint32_t handle, const uint32_t* request,
                                            uint32_t* answer, uint32_t* status, uint32_t* result);

/*
 * Done: closes the link of *handle and stores 0 in *handle. A handle that is not open leaves
 * *handle as it is and gives a driver code. The tool releases the library after Done, whatever
 * it returned.
 */
typedef uint32_t(RT417_CALL* rt417_done_fn)(uint32_t* handle);

/*
 * Error: writes the text of a driver code (0-99) into text, RT417_TEXT_CELLS cells, one
 * Windows-1250 character per cell in the low 8 bits, starting in cell 0 or cell 1 and ending
 * with a zero cell (or at cell 99), so at most 99 characters. Also for 0 (success). A code the
 * driver does not know gets a text too. Returns 0, or a driver code when text is null (the
 * tool does not use the return value). The tool clears the buffer before the call,
 * so a text that fills every cell from cell 0 on is read as 100 characters.
 */
typedef uint32_t(RT417_CALL* rt417_error_fn)(uint32_t code, uint32_t* text);

/*
 * Concurrent (optional): 1 when the library may be called from several threads at once for
 * different handles (see Threads); 0 (or a missing entry) for one call at a time.
 */
typedef uint32_t(RT417_CALL* rt417_concurrent_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* RT417_LINK_H */
