/*
 * Compares configuration images and supplies the starting values of the image and of the shared
 * record. SetDefaults takes its image from DefaultImage, so both give the same configuration.
 */
#include "data/ProgramData.h"

namespace data {

// Equality is spelled out field by field; a field not listed here would not count as a difference.
bool operator==(const ConfigImage& a, const ConfigImage& b) {
    return a.Address == b.Address && a.BaudIndex == b.BaudIndex && a.FreqRange == b.FreqRange &&
           a.K1 == b.K1 && a.K2 == b.K2 && a.OutFunction == b.OutFunction &&
           a.DeactLimit == b.DeactLimit && a.ActLimit == b.ActLimit &&
           a.DinNegation == b.DinNegation && a.DoutNegation == b.DoutNegation &&
           a.DoutInitial == b.DoutInitial;
}

ConfigImage DefaultImage() {
    ConfigImage image;
    image.Address = 1;
    image.BaudIndex = 4; // 9600 Bd
    image.FreqRange = 0;
    image.K1 = 1;
    image.K2 = 1;
    image.OutFunction = {0, 0, 0};
    image.DeactLimit = {0, 0, 0};
    image.ActLimit = {0, 0, 0};
    image.DinNegation = 0xFFFFFFFF;
    image.DoutNegation = 0xFFFFFFFF;
    image.DoutInitial = 0;
    return image;
}

void SetDefaults(TData* data) {
    if (data == nullptr) {
        return;
    }
    data->LinkKind = kLinkCom;
    // This is separate from the image's Address, which starts at 1.
    data->ModuleAddress = 0;
    data->BaudRate = 9600;
    data->IsaBaseAddress = 0x300;
    data->ComPortNumber = 1;
    data->IpAddress = kDefaultIpAddress;
    data->UdpPort = 5000;
    data->UdpTimeout = 100;
    data->StatusText = "Připojení modulu dosud neinicializováno";
    // Only the stored handle and flag are reset; no link is closed here.
    data->LinkHandle = 0;
    data->Connected = false;
    data->OpenParams.fill(0);
    data->Image = DefaultImage();
    // ModuleIdent stays: it belongs to the last connection, not to the defaults.
}

} // namespace data
