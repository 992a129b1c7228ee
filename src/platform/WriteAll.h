// WriteAll.h - handing over all of a text through a system write that may take only part of it.
//
// The same on every system: the systems give one write at a time (System.h), this completes the text.
#pragma once

#include "platform/System.h"

#include <cstddef>

namespace tolvane::sys {

// Hand all of Data to WriteOnce: what a write does not take is offered again, and after a write that took
// nothing because the output was full, Wait runs first. Returns 0, or the I/O result code of the first
// failed write (ioDeviceError for a write that took nothing and reported nothing); the bytes taken before
// stay written.
int WriteAll(const char* Data, std::size_t Size, TWriteResult (*WriteOnce)(const char*, std::size_t), void (*Wait)());

} // namespace tolvane::sys
