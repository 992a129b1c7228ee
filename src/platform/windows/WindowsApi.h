// WindowsApi.h - the one way into <windows.h> for the Windows files.
//
// The lean headers leave out what the program never calls (GDI, sockets, COM), and NOMINMAX keeps the min
// and max macros away from std::min and std::max.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
