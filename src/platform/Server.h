// Server.h - what the search server needs of the system beyond what the converter does: a listening socket,
// the signals that stop it (and tolvane-search index), a peer's address as text, and the time a file was last
// changed.
//
// POSIX systems only, for now (posix/Server.cpp); the converter does not use these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane::sys {

// A TCP socket listening on Host (a name or a numeric address) and Port, handed over to the HTTP library,
// which closes it; -1, and why in Error, when it cannot be made.
int ListenTcp(const std::string& Host, int Port, std::string& Error);

// The numeric text of a socket address (a sockaddr of IPv4 or IPv6); "-" for another.
std::string AddressText(const void* Address);

// Hold SIGINT and SIGTERM back in this thread and every thread it starts afterwards, so that WaitForStop
// receives them: to be called before any thread is started.
void HoldStopSignals();
// Wait for SIGINT or SIGTERM; returns the signal's number.
int WaitForStop();
// SIGINT or SIGTERM held back since it came, taken now: its number; nothing when none has come.
std::optional<int> TakeStop();

// The path of this program's own file; empty where the system cannot tell it.
std::string ProgramPath();

// When the file was last changed, in nanoseconds since the epoch; nothing when it cannot be examined.
std::optional<std::int64_t> FileModified(const std::string& Path);

} // namespace tolvane::sys
