#pragma once
// Link binding, result codes, the module transaction and register access.

#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "links/RegisterAccess.h"
