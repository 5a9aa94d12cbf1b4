#include "data/ModuleDecimal.h"

// Placeholder until the live-value work lands.
double DecodeModuleDecimal(uint8_t, uint8_t, uint8_t, uint8_t) { return 0.0; }

std::string ModuleDecimalText(uint8_t, uint8_t, uint8_t, uint8_t, std::string_view) { return "0"; }
