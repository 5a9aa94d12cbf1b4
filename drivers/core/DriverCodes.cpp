/*
 * Translates module statuses into driver codes and driver codes into Czech texts. A refusal by the
 * module is first given a code of its own, so its text comes from the same constant table as that
 * of a driver fault. Both lookups end in a fallback, so an unexpected number still gets an answer.
 * A text is handed out either as a UTF-8 pointer or as Windows-1250 bytes, one to a 32-bit cell.
 */
#include "drivers/core/DriverCodes.h"

#include "driver_abi/rt417_link.h"
#include "platform/Win1250.h"
#include "protocol/Frame.h"

#include <algorithm>
#include <string>

namespace drivers {

namespace {

// The text points at a string literal, so the pointer DriverCodeText returns needs no freeing and
// outlives the call.
struct CodeText {
    uint32_t code;
    const char* text;
};

// Every text fits in 99 Windows-1250 characters and, after the prefix of a failed
// initialisation, in the connection dialog's status line in the default font (tests check both).
constexpr CodeText kTexts[] = {
    {kOk, "v pořádku"},
    {kBadHandle, "neplatný handle spojení (spojení není otevřeno)"},
    {kNullPointer, "chybný parametr: nulový ukazatel"},
    {kComPortZero, "port COM0 neexistuje, porty se číslují od COM1"},
    {kNoSuchDevice, "zařízení linky nenalezeno"},
    {kDeviceBusy, "zařízení linky používá jiný program"},
    {kNoPermission, "bez oprávnění: přidejte uživatele do skupiny dialout"},
    {kCannotOpen, "zařízení linky nelze otevřít"},
    {kNotSerialLine, "zařízení linky není sériová linka"},
    {kRequestNotBuilt, "požadavek nelze sestavit"},
    {kNotBound, "typ linky mimo 0–4 nebo funkce není navázána"},
    {kNoAnswer, "modul neodpověděl v časovém limitu"},
    {kBrokenAnswer, "odpověď modulu je neúplná nebo poškozená"},
    {kDeviceLost, "zařízení linky bylo odpojeno"},
    {kWriteFailed, "chyba zápisu na linku"},
    {kReadFailed, "chyba čtení z linky"},
    {kBaudNotSupported, "nepodporovaná přenosová rychlost"},
    {kModeNotSupported, "nepodporovaný režim linky (jen 2 = 8N1)"},
    {kBadTiming, "neplatná časová hodnota linky (0 ms)"},
    {kBadRequestCell, "chybný požadavek: hodnota v buňce je větší než 255"},
    {kBadIpAddress, "neplatná IPv4 adresa převodníku, např. 127.0.0.1"},
    {kBadUdpPort, "neplatný UDP port převodníku (povoleno 1–65535)"},
    {kBadUdpTimeout, "neplatný UDP timeout (povoleno 0–65535 ms)"},
    {kSocketFailed, "síťový soket nelze vytvořit"},
    {kTooManyLinks, "příliš mnoho otevřených spojení"},
    {kNoIsaCard, "karta KD-418 na zadané bázové adrese nenalezena"},
    {kNoPciCard, "karta KD-1418 na sběrnici PCI nenalezena"},
    {kNoUsbConverter, "převodník KS-1418 na USB nenalezen"},
    {kLineSetupFailed, "sériovou linku nelze nastavit"},
    {kDeviceNotResponding, "zařízení linky neodpovídá (odpojeno, bez hardwaru)"},
    {kUnspecifiedIpAddress, "IP adresa 0.0.0.0 neoznačuje žádný převodník"},
    {kBroadcastIpAddress, "všesměrová IP adresa neoznačuje jeden převodník"},
    {kMulticastIpAddress, "multicast IP adresa neoznačuje jeden převodník"},
    {kOutOfMemory, "ovladači došla paměť"},
    {kInternalFault, "vnitřní chyba ovladače"},
    {kModuleUnknownCommandCode, "modul odmítl příkaz: neznámý příkaz"},
    {kModuleBadIndexCode, "modul odmítl příkaz: neplatný index nebo registr"},
    {kModuleValueRefusedCode, "modul odmítl příkaz: hodnota odmítnuta"},
    {kModuleUnknownStatusCode, "modul odmítl příkaz: neznámý stav odpovědi"},
};

// Given for gaps in the numbering too, such as 35 to 39.
constexpr const char* kUnknownCodeText = "neznámý kód chyby ovladače";

} // namespace

uint32_t CodeForModuleStatus(uint8_t status) {
    // A done status would fall to the default and be reported as a refusal, so callers test for it
    // first, as SendRequest does.
    switch (status) {
    case protocol::kModuleUnknownCommand:
        return kModuleUnknownCommandCode;
    case protocol::kModuleBadIndex:
        return kModuleBadIndexCode;
    case protocol::kModuleValueRefused:
        return kModuleValueRefusedCode;
    default:
        // Codes stop at 99, so the statuses the module does not define share one code.
        return kModuleUnknownStatusCode;
    }
}

const char* DriverCodeText(uint32_t code) {
    // The search goes by value, so the order of rows is free; a code added to the enum without a
    // row here gets the generic text.
    for (const CodeText& entry : kTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return kUnknownCodeText;
}

void WriteDriverCodeText(uint32_t code, uint32_t* cells) {
    // Converted before measuring, so that one byte is one character: "ř" takes two bytes in UTF-8
    // but one in Windows-1250.
    const std::string bytes = platform::Utf8ToWin1250(DriverCodeText(code));
    // Clearing the whole buffer first provides both the zero in cell 0 and the zeros after the
    // text. The caller must supply all RT417_TEXT_CELLS cells.
    std::fill(cells, cells + RT417_TEXT_CELLS, 0u);
    // One cell fewer than the buffer holds, because the text starts at cell 1; a longer text is
    // cut.
    const std::size_t length = std::min<std::size_t>(bytes.size(), RT417_TEXT_CELLS - 1);
    for (std::size_t i = 0; i < length; ++i) {
        // Without the cast, a signed char would be sign-extended: byte 0xF8 would fill the cell as
        // 0xFFFFFFF8.
        cells[1 + i] = static_cast<unsigned char>(bytes[i]);
    }
}

} // namespace drivers
