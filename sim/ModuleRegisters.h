#pragma once
// The module's 64 one-byte registers and their factory contents, which are the tool's default
// configuration image mapped through the settings table.

#include "config/model/BaudTable.h"
#include "config/model/RegisterMap.h"
#include "config/model/Settings.h"

namespace sim {

using config::model::kRegisterCount;
using RegisterFile = config::model::RegisterFile;

using config::model::kRegActLimit0;
using config::model::kRegAddress;
using config::model::kRegBaudIndex;
using config::model::kRegDeactLimit0;
using config::model::kRegDinNegation;
using config::model::kRegDoutInitial;
using config::model::kRegDoutNegation;
using config::model::kRegFreqRange;
using config::model::kRegK1;
using config::model::kRegK2;
using config::model::kRegOutFunction0;

using config::model::kBaudIndexCount;

inline RegisterFile FactoryRegisters() {
    return config::model::RegistersOf(data::DefaultImage());
}

} // namespace sim
