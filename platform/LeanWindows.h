#pragma once

// <windows.h> for the Windows files of platform/: without the parts none of them uses (and
// without the old Winsock it would otherwise bring), and without the min and max macros that
// break std::min. The C++ library may have asked for either already.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
