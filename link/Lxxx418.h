#pragma once
// Link binding, result codes, the module transaction and register access.

#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "link/RegisterAccess.h"
