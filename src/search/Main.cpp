// Main.cpp - tolvane-search: a search page and a JSON API over searchd for the share databases of Sphinx
// configurations, and the rule by which it asks searchd for what users type.
//
// Statuses: 0 done, 1 failed, 2 the command line cannot be used.
#include "BigDB/ShareRecord.h"
#include "platform/Server.h"
#include "platform/System.h"
#include "search/ConfWriter.h"
#include "search/HttpServer.h"
#include "search/IndexBuilder.h"
#include "search/MariaDbLink.h"
#include "search/Pages.h"
#include "search/SearchService.h"
#include "search/ServerConfig.h"
#include "search/Utf8Text.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tolvane;
using namespace tolvane::search;

// The project's version, given by the build.
constexpr std::string_view Version = "tolvane-search " TOLVANE_VERSION;

// Printed when --help or -h is the first argument; after a command's name, Parse prints that
// command's own text instead. The four names listed are the ones main compares with, so a new
// command needs a line here too.
constexpr std::string_view MainHelp = R"(Usage: tolvane-search COMMAND [OPTIONS]

Commands:
  sphinx-conf  print a Sphinx configuration for share databases, each whole or in parts
  index        build the indexes of a Sphinx configuration at once, their records counted, and rotate them in
  serve        serve a search page and a JSON API over searchd for the databases of a Sphinx configuration
  query        print what searchd is sent for a text typed into the search box

'tolvane-search COMMAND --help' tells more of each.
)";

// The defaults for --listen and --query-time are written out again in Serve, while those for
// --threads, --queue and --max-results come from THttpOptions and TSearchLimits. A changed default
// has to be changed here as well.
constexpr std::string_view ServeHelp = R"(Usage: tolvane-search serve --config SPHINX_CONF [OPTIONS] [INDEX...]

Serves a search page (GET /), a JSON API (GET /api/search?q=TEXT&field=any|name|nick|ext|tth&db=NAME&page=N)
and a health check (GET /health) for the databases of the Sphinx configuration: one per source, served by
the first index the configuration lists over it, or the INDEXes named. searchd's SphinxQL address, the
databases' files and locales, and the indexes' settings are read from the configuration.

Options:
  --config FILE             a Sphinx configuration (again for the databases of another searchd)
  --listen HOST:PORT        where to serve (default 127.0.0.1:8080)
  --database INDEX=LOCALE:PATH
                            the database file and locale of INDEX, where its source does not run Tolvane
                            as LC_ALL=LOCALE .../Tolvane PATH (an index served by agents, say)
  --settings INDEX=CONFIG:NAME
                            the word settings of INDEX are those of index NAME of CONFIG (for an index
                            served by agents, whose settings are in their configuration)
  --threads N               searches at once (default 8)
  --queue N                 searches waiting for a thread, beyond which 503 is answered (default 64)
  --max-results N           matches a query can page through (default 1000)
  --query-time MS           the most time searchd may take over a query (default 5000)
)";

// NAME, LOCALE and PATH are split in SphinxConf at the first equals sign and the first colon after
// it, so a path may hold further colons.
constexpr std::string_view ConfHelp = R"(Usage: tolvane-search sphinx-conf [OPTIONS] NAME=LOCALE:PATH...

Prints a complete Sphinx 2.2 configuration for the share databases named: for each a source that runs Tolvane
with its locale and an index named NAME, with the settings that fit the script of its code page (those of the
shipped index "shares", or of "shares_cjk" for Thai, Japanese, Chinese and Korean), and a searchd section. With
--parts, each database is cut into parts of whole records, indexes NAME_part1 to NAME_partN, which
"tolvane-search index" builds at once and "tolvane-search serve" searches as one; the last part takes the rest,
so that the database may grow.

Options:
  --parts N            cut each database into N parts of whole records (default 1: whole)
  --data DIR           the folder of the indexes, searchd's log, pid file and binary log (default: this one);
                       it must exist
  --listen HOST:PORT   searchd's SphinxQL address (default 127.0.0.1:9306)
  --converter PATH     the converter (default: the Tolvane beside this program, or Tolvane on the PATH)
)";

constexpr std::string_view IndexHelp = R"(Usage: tolvane-search index --config SPHINX_CONF [OPTIONS] [INDEX...]

Builds the plain indexes of the Sphinx configuration, or the INDEXes named (the name of a database in parts names
all its parts), running indexer for each, as many at once as there are processors. Each index's documents are
counted against the records of its database file (or of its part of it) before the index takes the place of its
files; one that falls short is reported with what indexer and its source said, and its database's indexes are
left as they were. The parts of a database get one IDF, written from their dictionaries. The progress of each
database is shown on standard error, and a summary at the end. Status 1 where any index failed, the others built.

Options:
  --config FILE      the Sphinx configuration
  --rotate           searchd rotates the new indexes in: they become PATH.new.* and searchd, by the pid of its
                     pid_file, is sent SIGHUP once all are built
  --jobs N           indexer and indextool processes at once (default: as many as there are processors)
  --indexer PATH     Sphinx's indexer (default: indexer on the PATH)
  --indextool PATH   Sphinx's indextool (default: indextool on the PATH)
)";

constexpr std::string_view QueryHelp = R"(Usage: tolvane-search query --config SPHINX_CONF [--field FIELD] INDEX TEXT

Prints the text that the search page sends in MATCH() to INDEX for TEXT typed into its box: an empty line
where TEXT has no word. --field is any (default), name, nick, ext or tth; --marking prints instead the query
that marks the words found in a name.
)";

// Ends the process with status 2. As it never returns, callers go on to use an optional right
// after the check that would have come here. An empty Command, which main passes, gives "Try
// 'tolvane-search --help'".
[[noreturn]] void Usage(std::string_view Command, const std::string& Message) {
  std::cerr << "tolvane-search: " << Message << "\nTry 'tolvane-search " << Command << (Command.empty() ? "" : " ")
            << "--help'.\n";
  std::exit(2);
}

// Takes the whole text or nothing: "80" gives 80, while "80x", " 80", "+80", "0", "-3", an empty
// text and a number too large for a long give no value.
std::optional<long> Count(const std::string& Text) {
  long Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // from_chars stops at the first character it cannot use without calling that an error, so the
  // end it reached is checked too.
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < 1)
    return std::nullopt;
  return Value;
}

// The command line of a command: its options with values, and the rest.
struct TCommandLine {
  // Each option's values in the order given. A name is here only once it has a value, so the lists
  // are never empty and back() can be called on them without a check.
  std::map<std::string, std::vector<std::string>> Options;
  std::vector<std::string> Rest;
  // Options given without a value, kept apart because their presence is all they say.
  std::set<std::string> Flags;
};

// From is the index of the first argument to read; the commands pass 1, as Arguments[0] is the
// command's own name. Options and other words may be mixed in any order. An option in neither set
// is a usage error, told under the name of Command.
TCommandLine Parse(std::string_view Command, const std::vector<std::string>& Arguments, std::size_t From,
                   const std::set<std::string>& WithValue, const std::set<std::string>& Flags, std::string_view Help) {
  TCommandLine Line;
  for (std::size_t I = From; I < Arguments.size(); ++I) {
    const std::string& Argument = Arguments[I];
    // Help is answered as soon as it is reached, before later arguments are looked at. A mistake
    // that stands earlier on the line is reported first.
    if (Argument == "--help" || Argument == "-h") {
      std::cout << Help;
      std::exit(0);
    }
    // A bare "--" and words with a single dash are not options here; they go to Rest like any
    // other word.
    if (Argument.rfind("--", 0) == 0 && Argument.size() > 2) {
      std::string Name = Argument, Value;
      // Only the first equals sign splits: "--database=music=C:/data/m" gives the name
      // "--database" and the value "music=C:/data/m".
      const std::size_t Equals = Argument.find('=');
      const bool Inline = Equals != std::string::npos;
      if (Inline) {
        Name = Argument.substr(0, Equals);
        Value = Argument.substr(Equals + 1);
      }
      // A flag with a value written to it, such as "--rotate=1", passes this test by and ends as
      // an unknown option below.
      if (Flags.count(Name) != 0 && !Inline) {
        Line.Flags.insert(Name);
        continue;
      }
      if (WithValue.count(Name) == 0)
        Usage(Command, "no option " + Name);
      if (!Inline) {
        if (I + 1 == Arguments.size())
          Usage(Command, Name + " needs a value");
        Value = Arguments[++I];
      }
      Line.Options[Name].push_back(Value);
    } else {
      Line.Rest.push_back(Argument);
    }
  }
  return Line;
}

// Where an option is repeated, the last one given counts. Options that may be given several times,
// such as serve's --config, are read from Line.Options directly instead.
std::string Last(const TCommandLine& Line, const std::string& Name, std::string Default) {
  const auto Found = Line.Options.find(Name);
  return Found == Line.Options.end() ? Default : Found->second.back();
}

// A number option: its value, or the default; a usage error for anything but a number from 1.
std::size_t NumberOption(std::string_view Command, const TCommandLine& Line, const std::string& Name,
                         std::size_t Default) {
  const auto Found = Line.Options.find(Name);
  if (Found == Line.Options.end())
    return Default;
  // Among repeated values only the last is checked and used; an earlier one that is no number goes
  // unnoticed.
  const auto Value = Count(Found->second.back());
  if (!Value)
    Usage(Command, Name + " takes a number from 1, not \"" + Found->second.back() + "\"");
  return static_cast<std::size_t>(*Value);
}

// Used by Serve and Query, which collect all problems first so that one run tells them together.
// It only prints; the caller returns status 1.
void Report(const std::vector<TProblem>& Problems) {
  std::cerr << "tolvane-search: the configuration cannot be served:\n";
  for (const TProblem& Problem : Problems)
    std::cerr << "  " << ProblemText(Problem) << "\n";
}

// Goes from the command line to the configuration, then the socket, then the threads, so that each
// failure ends the command before the next resource is taken. Returns 0 after a stop signal and 1
// where the configuration, the address or the server fails.
int Serve(const std::vector<std::string>& Arguments) {
  const TCommandLine Line = Parse(
      "serve", Arguments, 1,
      {"--config", "--listen", "--database", "--settings", "--threads", "--queue", "--max-results", "--query-time"}, {},
      ServeHelp);
  TServerOptions Options;
  if (Line.Options.count("--config") == 0)
    Usage("serve", "--config names the Sphinx configuration to serve");
  // All the --config values are passed on, not just the last, as each may describe the databases
  // of another searchd.
  Options.Configs = Line.Options.at("--config");
  Options.Indexes = Line.Rest;
  // Both options have the form INDEX=VALUE and differ only in the map they fill, so one loop reads
  // them. What follows the equals sign is stored unparsed.
  for (const auto& [Option, Into] : {std::pair{"--database", &Options.Databases}, {"--settings", &Options.Settings}})
    if (Line.Options.count(Option) != 0)
      for (const std::string& Value : Line.Options.at(Option)) {
        // The first equals sign ends the index name, so the value may hold more of them. An empty
        // name is refused; a second value for the same INDEX replaces the first.
        const std::size_t Equals = Value.find('=');
        if (Equals == std::string::npos || Equals == 0)
          Usage("serve",
                std::string(Option) + " takes INDEX=" + (Into == &Options.Databases ? "LOCALE:PATH" : "CONFIG:NAME"));
        (*Into)[Value.substr(0, Equals)] = Value.substr(Equals + 1);
      }
  const std::string Listen = Last(Line, "--listen", "127.0.0.1:8080");
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:8080" gives the port 8080 and the host "[::1]".
  const std::size_t Colon = Listen.rfind(':');
  const auto Port = Colon == std::string::npos ? std::nullopt : Count(Listen.substr(Colon + 1));
  if (!Port || *Port > 65535)
    Usage("serve", "--listen takes HOST:PORT, not \"" + Listen + "\"");
  // Colon is a real position here: without one there is no port, and the check above has ended the
  // program.
  std::string Host = Listen.substr(0, Colon);
  // The brackets only keep an IPv6 address apart from its port, so "[::1]" is handed on as "::1".
  if (Host.size() > 2 && Host.front() == '[' && Host.back() == ']')
    Host = Host.substr(1, Host.size() - 2);
  TSearchLimits Limits;
  // The limits' own initial values serve as defaults, so an option that is not given leaves them
  // as they are.
  Limits.MaxResults = NumberOption("serve", Line, "--max-results", Limits.MaxResults);
  Limits.QueryTimeMs = static_cast<int>(NumberOption("serve", Line, "--query-time", 5000));
  THttpOptions Http;
  Http.Threads = NumberOption("serve", Line, "--threads", Http.Threads);
  Http.Queue = NumberOption("serve", Line, "--queue", Http.Queue);

  std::vector<TProblem> Problems;
  // Problems are gathered over all the configurations, and any of them keeps the server from
  // starting, even if other databases could be read.
  TServed Served = ReadServed(Options, Problems);
  if (!Problems.empty()) {
    Report(Problems);
    return 1;
  }
  // The stop signals go to the thread that waits for them, not to the threads started from here on.
  sys::HoldStopSignals();
  std::string Error;
  // The address is bound before any server thread exists, so a port already in use ends the
  // command with a plain message and nothing to stop.
  Http.ListenSocket = sys::ListenTcp(Host, static_cast<int>(*Port), Error);
  if (Http.ListenSocket < 0) {
    std::cerr << "tolvane-search: " << Error << "\n";
    return 1;
  }
  // Has to come before the server is made, as the client library must be initialised once before
  // threads use it.
  TMariaDbLink::StartLibrary();
  TLog Log;
  // Copied now, like the names below, because Served is moved into the service and is not to be
  // read after that.
  const std::vector<TSphinxQLAddress> Searchds = Served.Searchds;
  std::string Databases;
  for (const TDatabase& Database : Served.Databases)
    Databases += (Databases.empty() ? "" : ", ") + Database.Name;
  // The order of these declarations matters: locals are destroyed in reverse, so the server goes
  // first, then the pages, the service and the log.
  const TSearchService Service(std::move(Served), Limits);
  const TSearchPages Pages(Service);
  try {
    THttpServer Server(Pages, Searchds, Http, Log);
    Log.Line("serving " + Databases + " on http://" + Listen + "/");
    // The main thread rests here until a stop signal held back above arrives; the server answers
    // requests meanwhile.
    const int Signal = sys::WaitForStop();
    // 2 is the number of SIGINT; any other signal returned is logged as SIGTERM.
    Log.Line(std::string("stopping (") + (Signal == 2 ? "SIGINT" : "SIGTERM") + ")");
    Server.Stop();
  } catch (const std::exception& E) {
    std::cerr << "tolvane-search: " << E.what() << "\n";
    return 1;
  }
  Log.Line("stopped");
  return 0;
}

// Writes the configuration to standard output only once every argument has passed, so output sent
// to a file never holds half a configuration. Mistakes in form of the options end at once with
// status 2; problems with folders, names and files are collected and give status 1.
int SphinxConf(const std::vector<std::string>& Arguments) {
  const TCommandLine Line =
      Parse("sphinx-conf", Arguments, 1, {"--parts", "--data", "--listen", "--converter"}, {}, ConfHelp);
  TConfSpec Spec;
  Spec.Parts = static_cast<int>(NumberOption("sphinx-conf", Line, "--parts", 1));
  if (Spec.Parts > 256)
    Usage("sphinx-conf", "--parts takes a number from 1 to 256");
  Spec.Listen = Last(Line, "--listen", "127.0.0.1:9306");
  const std::size_t PortColon = Spec.Listen.rfind(':');
  const auto Port = PortColon == std::string::npos ? std::nullopt : Count(Spec.Listen.substr(PortColon + 1));
  // Count refuses 0, so the port is 1 to 65535. A text that starts with its only colon has no host
  // and is refused.
  if (!Port || *Port > 65535 || PortColon == 0)
    Usage("sphinx-conf", "--listen takes HOST:PORT, not \"" + Spec.Listen + "\"");
  if (Line.Rest.empty())
    Usage("sphinx-conf", "name the databases: NAME=LOCALE:PATH");
  std::vector<std::string> Problems;
  // Given to the filesystem calls so that they report through it instead of throwing. It is not
  // read: a path that cannot be examined simply counts as absent.
  std::error_code Error;
  // Made absolute because the configuration may be read from another working folder; for the
  // default this is the folder the command is run in.
  Spec.DataFolder = std::filesystem::absolute(Last(Line, "--data", "."), Error).lexically_normal().string();
  if (!std::filesystem::is_directory(Spec.DataFolder, Error))
    Problems.push_back("--data " + Spec.DataFolder + ": no such folder; make it first");
  const std::string Program = sys::ProgramPath();
  // The same folder as this program, with the file name replaced: /opt/t/tolvane-search gives
  // /opt/t/Tolvane.
  const std::string Beside = std::filesystem::path(Program).replace_filename("Tolvane").string();
  Spec.Converter = Last(Line, "--converter",
                        // GCOVR_EXCL_BR_START: the tests run where the system tells a program's path (Linux, /proc)
                        Program.empty() || !std::filesystem::exists(Beside, Error) ? std::string("Tolvane") : Beside);
  // GCOVR_EXCL_BR_STOP
  // A path of folders is taken from here, as the databases' are: indexer runs the sources elsewhere.
  if (Spec.Converter.find('/') != std::string::npos)
    Spec.Converter = std::filesystem::absolute(Spec.Converter, Error).lexically_normal().string();
  // The Refused functions return the reason as text, and an empty text means the value is
  // accepted.
  if (const std::string Refused = RefusedPath(Spec.Converter); !Refused.empty())
    Problems.push_back("--converter: " + Refused);
  // Puts the command line together again, each argument quoted as a shell word. Arguments begins
  // with "sphinx-conf", so only the program's name is added.
  Spec.Command = "tolvane-search";
  for (const std::string& Argument : Arguments)
    Spec.Command += " " + ShellWord(Argument);
  std::set<std::string> Indexes; // every index's name, the parts' too
  for (const std::string& Argument : Line.Rest) {
    // The colon is looked for after the equals sign. In "music=ru_RU.CP1251:/data/m:1" they stand
    // at 5 and 18, which gives a locale of 18 - 5 - 1 = 12 characters and the path "/data/m:1".
    const std::size_t Equals = Argument.find('='), Colon = Argument.find(':', Equals == std::string::npos ? 0 : Equals);
    if (Equals == std::string::npos || Colon == std::string::npos) {
      Problems.push_back(Argument + ": expected NAME=LOCALE:PATH");
      continue;
    }
    TDatabaseSpec Database{Argument.substr(0, Equals), Argument.substr(Equals + 1, Colon - Equals - 1),
                           Argument.substr(Colon + 1)};
    // Name, locale and path are each checked, so one argument can add several problems. The path
    // is checked as it was typed, before it is made absolute.
    for (const std::string& Refused :
         {RefusedName(Database.Name), RefusedLocale(Database.Locale), RefusedPath(Database.Path)})
      if (!Refused.empty())
        Problems.push_back(Argument + ": " + Refused);
    // With one part the loop runs once and enters the plain name; with three it enters the names
    // of parts 1 to 3. insert tells of a name already there, and the break keeps it to one message
    // for each database.
    for (int Part = 1; Part <= (Spec.Parts > 1 ? Spec.Parts : 1); ++Part)
      if (!Indexes.insert(Spec.Parts > 1 ? PartName(Database.Name, Part) : Database.Name).second) {
        Problems.push_back(Argument + ": another database has an index of this name");
        break;
      }
    const std::filesystem::path Path = std::filesystem::absolute(Database.Path, Error).lexically_normal();
    Database.Path = Path.string();
    if (!std::filesystem::is_regular_file(Path, Error)) {
      Problems.push_back(Argument + ": " + Database.Path + " is no database file that can be read");
      continue;
    }
    // Whole records only: the division drops the bytes of an incomplete record at the end of the
    // file.
    Database.Records = static_cast<std::int64_t>(std::filesystem::file_size(Path, Error) / sizeof(ShareRecord));
    // A database whose name or locale was refused may still be added; the problem recorded for it
    // keeps the configuration from being written.
    Spec.Databases.push_back(std::move(Database));
  }
  if (!Problems.empty()) {
    std::cerr << "tolvane-search: no configuration is written:\n";
    for (const std::string& Problem : Problems)
      std::cerr << "  " << Problem << "\n";
    return 1;
  }
  std::cout << WriteSphinxConf(Spec);
  return 0;
}

// Only turns the command line into TBuildOptions; BuildIndexes does the work, and what it returns
// becomes the program's status.
int Index(const std::vector<std::string>& Arguments) {
  const TCommandLine Line =
      Parse("index", Arguments, 1, {"--config", "--jobs", "--indexer", "--indextool"}, {"--rotate"}, IndexHelp);
  if (Line.Options.count("--config") == 0)
    Usage("index", "--config names the Sphinx configuration whose indexes are built");
  TBuildOptions Options;
  // One configuration is built at a time: of several --config options the last is used.
  Options.Config = Last(Line, "--config", "");
  Options.Names = Line.Rest;
  Options.Rotate = Line.Flags.count("--rotate") != 0;
  // hardware_concurrency may return 0 where the number is not known, hence the floor of one job.
  Options.Jobs = NumberOption("index", Line, "--jobs", std::max(1u, std::thread::hardware_concurrency()));
  Options.Indexer = Last(Line, "--indexer", Options.Indexer);
  Options.Indextool = Last(Line, "--indextool", Options.Indextool);
  // SIGINT and SIGTERM wait for the build to take them, which stops its children and removes what they wrote.
  sys::HoldStopSignals();
  return BuildIndexes(Options);
}

// Reads the configuration and makes the query by its rule, without connecting to searchd.
int Query(const std::vector<std::string>& Arguments) {
  const TCommandLine Line = Parse("query", Arguments, 1, {"--config", "--field"}, {"--marking"}, QueryHelp);
  const bool Configured = Line.Options.count("--config") != 0;
  // Exactly two words are expected, so a TEXT of several words has to be quoted in the shell.
  if (!Configured || Line.Rest.size() != 2)
    Usage("query", "expected --config SPHINX_CONF INDEX TEXT");
  const std::string Path = Last(Line, "--config", "");
  const std::optional<std::string> Text = ReadConfigFile(Path);
  if (!Text) {
    std::cerr << "tolvane-search: cannot read " << Path << "\n";
    return 1;
  }
  std::vector<TProblem> Problems;
  const TSphinxConfig Config = TSphinxConfig::Parse(*Text, Path, Problems);
  // Index points into Config, which therefore has to live as long as Index is used.
  const TSection* Index = Config.Find("index", Line.Rest[0]);
  // Added to what the parser found, so both are shown together. Past the next check Index is not
  // null.
  if (Index == nullptr)
    Problems.push_back({Path, 0, "no index \"" + Line.Rest[0] + "\""});
  if (!Problems.empty()) {
    Report(Problems);
    return 1;
  }
  std::string Error;
  const auto Rule = MakeRule(Config, *Index, Error);
  if (!Rule) {
    Report({{Path, Index->Line, Error}});
    return 1;
  }
  // Checked only after the configuration has been read, so where both are wrong the
  // configuration's problem is the one told.
  const auto Field = FieldOfParameter(Last(Line, "--field", "any"));
  if (!Field)
    Usage("query", "--field is any, name, nick, ext or tth");
  const std::string& Typed = Line.Rest[1];
  // The text comes from the shell as raw bytes, so its encoding is checked before the rule takes
  // it apart.
  if (!IsValidUtf8(Typed)) {
    std::cerr << "tolvane-search: the text is not valid UTF-8\n";
    return 1;
  }
  const TQuery Query = Rule->Make(Typed, *Field);
  if (Query.Status == TQuery::TStatus::TooLong) {
    std::cerr << "tolvane-search: the text is longer than " << TQueryRule::MaxCharacters << " characters\n";
    return 1;
  }
  std::cout << (Line.Flags.count("--marking") != 0 ? Query.Marking : Query.Match) << "\n";
  return 0;
}

} // namespace

// The first argument chooses the command, and the whole list is handed on with that name still in
// front. The status returned by the command is the program's.
int main(int Argc, char** Argv) {
  sys::InitProcess();
  std::vector<std::string> Arguments;
  // Starts at 1 to leave out the program's own name.
  for (int I = 1; I < Argc; ++I)
    Arguments.emplace_back(Argv[I]);
  if (Arguments.empty())
    Usage("", "a command is needed: sphinx-conf, index, serve or query");
  const std::string& Command = Arguments[0];
  if (Command == "--help" || Command == "-h") {
    std::cout << MainHelp;
    return 0;
  }
  if (Command == "--version") {
    std::cout << Version << "\n";
    return 0;
  }
  if (Command == "serve")
    return Serve(Arguments);
  if (Command == "query")
    return Query(Arguments);
  if (Command == "sphinx-conf")
    return SphinxConf(Arguments);
  if (Command == "index")
    return Index(Arguments);
  // No return is needed after this, since Usage ends the process.
  Usage("", "no command " + Command + ": sphinx-conf, index, serve or query");
}
