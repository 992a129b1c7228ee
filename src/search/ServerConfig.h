// ServerConfig.h - what the search server serves, read from Sphinx configurations so that nothing is written
// twice: each searchd's SphinxQL address, and for each database the index that serves it, the rule its
// queries need (from that index's settings), its database file and the locale of its texts (from its source's
// xmlpipe_command, "LC_ALL=LOCALE .../Tolvane DATABASE"). What a configuration cannot say - the database of an
// index served by agents, or of a source whose command has another form, and the settings of an index
// elsewhere - comes from the options.
//
// Everything is checked before anything is served: every problem is reported, with its file and line.
#pragma once

#include "search/QueryRule.h"
#include "search/SphinxConfig.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::search {

class TShareFile;

// Where a searchd answers SphinxQL: a host and port, or a Unix socket.
struct TSphinxQLAddress {
  std::string Host; // empty for a socket
  int Port = 0;
  std::string Socket;
  std::string Text() const { return Socket.empty() ? Host + ":" + std::to_string(Port) : Socket; }
};

// A searchd listen value ("127.0.0.1:9306:mysql41", "9306:mysql41", "/run/sphinx.sock:mysql41") read as the
// address to connect to when it speaks SphinxQL; nothing for one that does not.
std::optional<TSphinxQLAddress> SphinxQLListener(std::string_view Listen);

// An xmlpipe_command of the form "[VAR=VALUE ...] .../Tolvane DATABASE" in the shell's words: the locale that
// the first set of LC_ALL, LC_CTYPE and LANG names, and the database's path. Or a part of whole records of a
// database, "tail -c +FIRST_BYTE DATABASE [| head -c BYTES] | [VAR=VALUE ...] .../Tolvane /dev/stdin" (as
// tolvane-search sphinx-conf writes it). Nothing for another form.
struct TConverterCommand {
  std::string Locale, Database;
  bool Part = false;            // a part of the database's records:
  std::int64_t FirstRecord = 0; // from this one (from 0) on,
  std::int64_t Records = -1;    // so many of them; -1: all the rest
};
std::optional<TConverterCommand> ParseConverterCommand(std::string_view Command);

// The name of the database an index named NAME_partK serves a part of (NAME); the index's own name otherwise.
std::string PartsName(const std::string& Index);

// The rule's settings from an index's (min_prefix_len, min_infix_len, expand_keywords).
TRuleSettings RuleSettings(const TSphinxConfig& Config, const TSection& Index);
// The rule of an index's queries, from its settings; nothing, and why in Error, where its lists of characters
// cannot be read.
std::shared_ptr<const TQueryRule> MakeRule(const TSphinxConfig& Config, const TSection& Index, std::string& Error);

// An index that serves a database's records, all of them or a part (an index of tolvane-search sphinx-conf's parts).
struct TPart {
  std::string Index;
  std::int64_t FirstRecord = 0; // the database's records before its own: its id 1 is record FirstRecord + 1
  std::string IndexFile;        // its header file (PATH.sph), where the configuration says; else empty
  bool GlobalIdf = false;       // it has a global IDF (global_idf), which the parts of a database share
};

struct TDatabase {
  std::string Name;        // the index that serves it, or the name of the parts that do (NAME_part1, ...)
  std::size_t Searchd = 0; // which searchd serves it
  std::string Path;        // the database file
  std::string Locale;
  int CodePage = 0;
  std::shared_ptr<const TQueryRule> Rule;
  std::vector<TPart> Parts; // in the order of their records
  bool Distributed = false; // served by agents: searchd makes no snippets of it
  std::shared_ptr<const TShareFile> File;
};

struct TServerOptions {
  std::vector<std::string> Configs;             // the Sphinx configurations, one searchd each
  std::vector<std::string> Indexes;             // the indexes to serve; empty: one per database
  std::map<std::string, std::string> Databases; // INDEX -> LOCALE:PATH
  std::map<std::string, std::string> Settings;  // INDEX -> CONFIG:INDEX
};

struct TServed {
  std::vector<TSphinxQLAddress> Searchds;
  std::vector<TDatabase> Databases;
};

// What the configurations and options serve; every problem goes to Problems (and the result is then of no
// use). Reads the configurations' files and opens each database file.
TServed ReadServed(const TServerOptions& Options, std::vector<TProblem>& Problems);

} // namespace tolvane::search
