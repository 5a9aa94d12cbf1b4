#pragma once
// The module's 64 one-byte registers and their factory contents, which are the tool's default
// configuration image mapped through the settings table.

#include "config/BaudTable.h"
#include "config/RegisterMap.h"
#include "config/Settings.h"

namespace sim {

using config::kRegisterCount;
using RegisterFile = config::TRegisterFile;

using config::kRegActLimit0;
using config::kRegAddress;
using config::kRegBaudIndex;
using config::kRegDeactLimit0;
using config::kRegDinNegation;
using config::kRegDoutInitial;
using config::kRegDoutNegation;
using config::kRegFreqRange;
using config::kRegK1;
using config::kRegK2;
using config::kRegOutFunction0;

using config::kBaudIndexCount;

inline RegisterFile FactoryRegisters() {
    return config::RegistersOf(DefaultImage());
}

} // namespace sim
