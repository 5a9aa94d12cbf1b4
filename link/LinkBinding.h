#pragma once
// Binding of the link driver library of a link kind, loaded at run time. One library is bound
// at a time, for the whole process, used from the user-interface thread only.

#include "data/ProgramData.h"
#include "data/TextBuffer.h"

#include <array>
#include <cstdint>
#include <string>

// Request and answer blocks of a transaction.
using TTransferBlock = std::array<uint32_t, 100>;

// The binding's own result codes: 100 + kind when the library fails to load, 110 + kind when it
// lacks an entry. 10 is a link kind outside 0-4 or an entry that is not bound.
enum : uint32_t {
    kResultNotBound = 10,
    kResultLoadFailed = 100,
    kResultBadLibrary = 110,
};

uint32_t LinkInit(uint8_t kind, uint32_t* handle, const TOpenParams& params);
uint32_t LinkSetConfig(uint8_t kind, uint32_t handle, uint32_t baud, uint32_t timing,
                       uint32_t mode);
uint32_t LinkSend(uint8_t kind, uint32_t handle, const TTransferBlock& request,
                  TTransferBlock& answer, uint32_t* status, uint32_t* result);
uint32_t LinkDone(uint8_t kind, uint32_t* handle);
uint32_t LinkErrorText(uint8_t kind, uint32_t code, TTextBuffer& buffer);

// The message text for a link kind and a result code, as every window shows it: LinkErrorText
// into a cleared buffer, then BufferToText.
std::string MessageText(uint8_t kind, uint32_t code);

// The file name of a kind's library ("LKN1418.DLL"), or empty for a kind above 4.
std::string LinkLibraryFileName(uint8_t kind);

// Tests name the one folder libraries are loaded from; an empty text restores the normal search
// (the executable's folder, then ../lib/rt417/ beside it, then the system's search by bare name).
void LinkSetLibraryDirectory(const std::string& directory);
