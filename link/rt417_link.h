/*
 * rt417_link.h - the interface between the RT-417 tool and a link driver library.
 *
 * Principles
 * ----------
 * - A link driver library serves one kind of link to RT-417 modules and exports exactly seven
 *   entries, each named with the library's prefix followed by Version, Init, SetConfig,
 *   GetConfig, Send, Done and Error. A library that lacks any of the seven is refused by the
 *   tool, even though Version and GetConfig are never called.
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
 * - Entries are called from one thread of the caller, one at a time. Send blocks until the
 *   answer has arrived or the driver's time-out has passed; it never blocks without end.
 * - The tool reads only the low 8 bits of a result it gets from Send. Codes 100 and above are
 *   the tool's own (library not loaded, entry missing) and never reach Error.
 *
 * Life of a library in the tool
 * -----------------------------
 *   1. The tool loads the file and looks up all seven entries; a missing one makes it release
 *      the library at once, without calling anything.
 *   2. Init, once. Whatever it returns, the library stays loaded: after a failed Init the tool
 *      may still call Error, and Done with the handle variable as it holds it (often 0).
 *   3. After a successful Init: SetConfig, then any number of Send and Error calls.
 *   4. Done, then the tool releases the library whatever Done returned. Before it connects
 *      again, the tool normally calls Done; a library left with a link open may stay loaded
 *      until the process ends.
 *   A library may be loaded and released several times in one process, so Done must leave
 *   nothing running (no thread, no timer) that lives in the library's code.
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
 *   the seven entries (marked RT417_EXPORT), for example:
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
typedef uint32_t(RT417_CALL *rt417_version_fn)(void);

/*
 * Init, kinds 0 and 1: opens the link. param is the COM port number n of COMn (kind 0) or the
 * I/O base address of the ISA card (kind 1).
 * On success returns 0 and stores the new handle in *handle. On failure returns a driver code;
 * *handle is then left as the caller gave it.
 */
typedef uint32_t(RT417_CALL *rt417_init_param_fn)(uint32_t *handle, uint32_t param);

/* Init, kinds 2 and 3: as above, without a parameter (the driver finds its device). */
typedef uint32_t(RT417_CALL *rt417_init_plain_fn)(uint32_t *handle);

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
typedef uint32_t(RT417_CALL *rt417_init_cells_fn)(uint32_t *handle, const intptr_t *cells);

/*
 * SetConfig: sets the baud rate of the line in Bd, the timing value (the longest silence in
 * milliseconds allowed between two bytes of one answer) and the mode (the tool always passes 2:
 * 8 data bits, no parity, 1 stop bit). A driver whose link carries no baud rate stores the
 * values and returns 0.
 */
typedef uint32_t(RT417_CALL *rt417_setconfig_fn)(uint32_t handle, uint32_t baud, uint32_t timing,
                                                 uint32_t mode);

/*
 * GetConfig: gives back the values of the last SetConfig (or the driver's defaults). Never
 * called by the tool, but must be present. On failure the outputs are left unchanged.
 */
typedef uint32_t(RT417_CALL *rt417_getconfig_fn)(uint32_t handle, uint32_t *baud, uint32_t *timing,
                                                 uint32_t *mode);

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
typedef uint32_t(RT417_CALL *rt417_send_fn)(uint32_t handle, const uint32_t *request,
                                            uint32_t *answer, uint32_t *status, uint32_t *result);

/*
 * Done: closes the link of *handle and stores 0 in *handle. A handle that is not open leaves
 * *handle as it is and gives a driver code. The tool releases the library after Done, whatever
 * it returned.
 */
typedef uint32_t(RT417_CALL *rt417_done_fn)(uint32_t *handle);

/*
 * Error: writes the text of a driver code (0-99) into text, RT417_TEXT_CELLS cells, one
 * Windows-1250 character per cell in the low 8 bits, starting in cell 0 or cell 1 and ending
 * with a zero cell (or at cell 99), so at most 99 characters. Also for 0 (success). A code the
 * driver does not know gets a text too. Returns 0, or a driver code when text is null (the
 * tool does not use the return value). The tool clears the buffer before the call,
 * so a text that fills every cell from cell 0 on is read as 100 characters.
 */
typedef uint32_t(RT417_CALL *rt417_error_fn)(uint32_t code, uint32_t *text);

#ifdef __cplusplus
}
#endif

#endif /* RT417_LINK_H */
