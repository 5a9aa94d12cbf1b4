#pragma once
// The shared record, its defaults, the settings file, the text buffer and the module decimal
// number.

#include "data/ModuleDecimal.h"
#include "data/ProgramData.h"
#include "data/SettingsFile.h"
#include "data/TextBuffer.h"
