// ServerConfig.cpp - the databases served, from Sphinx configurations and options.
#include "search/ServerConfig.h"

#include "codepages/CodePages.h"
#include "errors/Exceptions.h"
#include "search/ShareFile.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace tolvane::search {

namespace {

std::optional<int> Number(std::string_view Text) {
  int Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size())
    return std::nullopt;
  return Value;
}

// The words of a command as the shell splits them; nothing where it holds what the shell would do more with
// than split it (a pipe, a redirection, an expansion, a list of commands).
std::optional<std::vector<std::string>> ShellWords(std::string_view Command) {
  std::vector<std::string> Words;
  std::string Word;
  bool InWord = false;
  for (std::size_t I = 0; I < Command.size(); ++I) {
    const char C = Command[I];
    if (C == ' ' || C == '\t') {
      if (InWord)
        Words.push_back(std::move(Word));
      Word.clear();
      InWord = false;
    } else if (C == '\'') {
      const std::size_t End = Command.find('\'', I + 1);
      if (End == std::string_view::npos)
        return std::nullopt;
      Word += Command.substr(I + 1, End - I - 1);
      I = End;
      InWord = true;
    } else if (C == '"') {
      for (++I; I < Command.size() && Command[I] != '"'; ++I) {
        if (Command[I] == '$' || Command[I] == '`')
          return std::nullopt;
        if (Command[I] == '\\' && I + 1 < Command.size() &&
            std::string_view("\"\\$`").find(Command[I + 1]) != std::string_view::npos)
          ++I;
        Word += Command[I];
      }
      if (I == Command.size())
        return std::nullopt;
      InWord = true;
    } else if (C == '\\') {
      if (I + 1 == Command.size())
        return std::nullopt;
      Word += Command[++I];
      InWord = true;
    } else if (std::string_view("|&;<>()$`*?[]{}~#!").find(C) != std::string_view::npos) {
      return std::nullopt;
    } else {
      Word += C;
      InWord = true;
    }
  }
  if (InWord)
    Words.push_back(std::move(Word));
  return Words;
}

bool IsAssignment(std::string_view Word) {
  const std::size_t Equals = Word.find('=');
  if (Equals == 0 || Equals == std::string_view::npos)
    return false;
  // A name of letters, digits and underscores, not starting with a digit (the C locale's letters and digits).
  for (std::size_t I = 0; I < Equals; ++I) {
    const auto C = static_cast<unsigned char>(Word[I]);
    if (!(C == '_' || std::isalpha(C) || (I > 0 && std::isdigit(C))))
      return false;
  }
  return true;
}

// The file's text; Ok false when it cannot be read (it names nothing, or a folder).
std::string ReadFile(const std::string& Path, bool& Ok) {
  std::ifstream In(Path, std::ios::binary);
  std::error_code Error;
  Ok = In.is_open() && !std::filesystem::is_directory(Path, Error);
  return Ok ? std::string(std::istreambuf_iterator<char>(In), {}) : std::string();
}

std::string Quoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

} // namespace

std::optional<TSphinxQLAddress> SphinxQLListener(std::string_view Listen) {
  constexpr std::string_view Protocol = ":mysql41";
  if (Listen.size() <= Protocol.size() || Listen.substr(Listen.size() - Protocol.size()) != Protocol)
    return std::nullopt;
  Listen.remove_suffix(Protocol.size());
  TSphinxQLAddress Address;
  if (Listen.front() == '/') {
    Address.Socket = std::string(Listen);
    return Address;
  }
  const std::size_t Colon = Listen.rfind(':');
  const auto Port = Number(Colon == std::string_view::npos ? Listen : Listen.substr(Colon + 1));
  if (!Port || *Port < 1 || *Port > 65535)
    return std::nullopt;
  Address.Port = *Port;
  Address.Host = Colon == std::string_view::npos ? "127.0.0.1" : std::string(Listen.substr(0, Colon));
  // Listening on every address: it answers on loopback.
  if (Address.Host == "0.0.0.0" || Address.Host.empty())
    Address.Host = "127.0.0.1";
  return Address;
}

std::optional<TConverterCommand> ParseConverterCommand(std::string_view Command) {
  const auto Words = ShellWords(Command);
  if (!Words)
    return std::nullopt;
  std::size_t At = 0;
  std::map<std::string, std::string> Variables;
  for (; At < Words->size() && IsAssignment((*Words)[At]); ++At) {
    const std::string& Word = (*Words)[At];
    Variables[Word.substr(0, Word.find('='))] = Word.substr(Word.find('=') + 1);
  }
  if (Words->size() - At != 2)
    return std::nullopt;
  const std::string& Program = (*Words)[At];
  const std::size_t Slash = Program.rfind('/');
  if ((Slash == std::string::npos ? Program : Program.substr(Slash + 1)) != "Tolvane")
    return std::nullopt;
  TConverterCommand Converter;
  Converter.Database = (*Words)[At + 1];
  // The first of the locale variables that is set and not empty, as the converter reads them.
  for (const char* Variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const auto Found = Variables.find(Variable); Found != Variables.end() && !Found->second.empty()) {
      Converter.Locale = Found->second;
      break;
    }
  return Converter;
}

TRuleSettings RuleSettings(const TSphinxConfig& Config, const TSection& Index) {
  const auto Integer = [&](std::string_view Key) {
    const auto Setting = Config.Value(Index, Key);
    return Setting ? Number(Setting->Value).value_or(0) : 0;
  };
  TRuleSettings Settings;
  if (const int Infix = Integer("min_infix_len"); Infix > 0) {
    Settings = {TExpansion::Infix, Infix};
  } else if (const int Prefix = Integer("min_prefix_len"); Prefix > 0) {
    Settings = {Integer("expand_keywords") != 0 ? TExpansion::ByIndex : TExpansion::ByQuery, Prefix};
  }
  return Settings;
}

std::shared_ptr<const TQueryRule> MakeRule(const TSphinxConfig& Config, const TSection& Index, std::string& Error) {
  const auto Value = [&](std::string_view Key) { return Config.Value(Index, Key); };
  const auto Charset = Value("charset_table"), Ignore = Value("ignore_chars"), Ngram = Value("ngram_chars");
  auto Characters = TIndexCharacters::Make(Charset ? std::optional<std::string_view>(Charset->Value) : std::nullopt,
                                           Ignore ? std::string_view(Ignore->Value) : std::string_view(),
                                           Ngram ? std::string_view(Ngram->Value) : std::string_view(), Error);
  if (!Characters)
    return nullptr;
  return std::make_shared<const TQueryRule>(std::move(*Characters), RuleSettings(Config, Index));
}

TServed ReadServed(const TServerOptions& Options, std::vector<TProblem>& Problems) {
  TServed Served;
  // The configurations read, those of the options' settings too, each once.
  std::map<std::string, std::unique_ptr<TSphinxConfig>> Read;
  const auto Load = [&](const std::string& Path) -> const TSphinxConfig* {
    auto& Slot = Read[Path];
    if (!Slot) {
      bool Ok = false;
      const std::string Text = ReadFile(Path, Ok);
      if (!Ok) {
        Problems.push_back({Path, 0, "cannot read the configuration"});
        return nullptr;
      }
      Slot = std::make_unique<TSphinxConfig>(TSphinxConfig::Parse(Text, Path, Problems));
    }
    return Slot.get();
  };

  // Which index of which configuration serves each database.
  struct TServedIndex {
    const TSphinxConfig* Config;
    const TSection* Index;
    std::size_t Searchd;
  };
  std::vector<TServedIndex> Indexes;
  std::vector<const TSphinxConfig*> Configs;
  for (const std::string& Path : Options.Configs) {
    const TSphinxConfig* Config = Load(Path);
    if (Config == nullptr)
      continue;
    const TSection* Searchd = Config->Find("searchd");
    std::optional<TSphinxQLAddress> Address;
    if (Searchd != nullptr)
      for (const TSetting& Listen : Config->Values(*Searchd, "listen"))
        if (!Address)
          Address = SphinxQLListener(Listen.Value);
    if (!Address) {
      Problems.push_back({Path, Searchd != nullptr ? Searchd->Line : 0,
                          "searchd has no SphinxQL listener (listen = HOST:PORT:mysql41)"});
      continue;
    }
    Served.Searchds.push_back(*Address);
    Configs.push_back(Config);
  }
  const auto TypeOf = [](const TSphinxConfig& Config, const TSection& Index) {
    const auto Type = Config.Value(Index, "type");
    return Type ? Type->Value : std::string("plain");
  };
  if (Options.Indexes.empty()) {
    // One index per database: the first over each source, and every index of agents.
    for (std::size_t S = 0; S < Configs.size(); ++S) {
      std::set<std::string> Sources;
      for (const TSection& Section : Configs[S]->Sections()) {
        if (Section.Kind != "index")
          continue;
        const std::string Type = TypeOf(*Configs[S], Section);
        const auto Source = Configs[S]->Value(Section, "source");
        if (Type == "distributed" || (Type == "plain" && Source && Sources.insert(Source->Value).second))
          Indexes.push_back({Configs[S], &Section, S});
      }
    }
  } else {
    for (const std::string& Name : Options.Indexes) {
      bool Found = false;
      for (std::size_t S = 0; S < Configs.size() && !Found; ++S)
        if (const TSection* Section = Configs[S]->Find("index", Name)) {
          Indexes.push_back({Configs[S], Section, S});
          Found = true;
        }
      if (!Found && !Configs.empty())
        Problems.push_back({"", 0, "no configuration has an index " + Quoted(Name)});
    }
  }

  std::set<std::string> Names;
  for (const auto& [Config, Index, Searchd] : Indexes) {
    const std::string& Name = Index->Name;
    const auto Problem = [&, Config = Config, Index = Index](int Line, std::string Message) {
      Problems.push_back({Config->File(), Line != 0 ? Line : Index->Line, "index " + Quoted(Name) + ": " + Message});
    };
    if (!Names.insert(Name).second) {
      Problem(0, "another configuration has an index of this name: a database is named by its index");
      continue;
    }
    TDatabase Database;
    Database.Name = Name;
    Database.Searchd = Searchd;
    const std::string Type = TypeOf(*Config, *Index);
    Database.Distributed = Type == "distributed";
    if (Type != "plain" && Type != "distributed") {
      Problem(0, "an index of type " + Quoted(Type) + " is fed by no database");
      continue;
    }

    // The database file and its locale: the option's, or the source's command's.
    if (const auto Given = Options.Databases.find(Name); Given != Options.Databases.end()) {
      const std::size_t Colon = Given->second.find(':');
      if (Colon == std::string::npos || Colon == 0 || Colon + 1 == Given->second.size()) {
        Problems.push_back({"", 0, "--database " + Name + "=" + Given->second + ": expected INDEX=LOCALE:PATH"});
        continue;
      }
      Database.Locale = Given->second.substr(0, Colon);
      Database.Path = Given->second.substr(Colon + 1);
    } else if (Type == "distributed") {
      Problem(0, "it is served by agents, and its database is not in this configuration: give it with --database " +
                     Name + "=LOCALE:PATH");
      continue;
    } else {
      const auto SourceName = Config->Value(*Index, "source");
      const TSection* Source = SourceName ? Config->Find("source", SourceName->Value) : nullptr;
      const auto Command = Source != nullptr ? Config->Value(*Source, "xmlpipe_command") : std::nullopt;
      const auto Converter = Command ? ParseConverterCommand(Command->Value) : std::nullopt;
      if (!Converter) {
        Problem(Command ? Command->Line : 0,
                "its source's xmlpipe_command is not of the form \"LC_ALL=LOCALE .../Tolvane DATABASE\": give the "
                "database with --database " +
                    Name + "=LOCALE:PATH");
        continue;
      }
      if (Converter->Locale.empty()) {
        Problem(Command->Line, "its source's xmlpipe_command names no locale (LC_ALL=LOCALE), which tells the code "
                               "page of the database's texts: set one, or give the database with --database " +
                                   Name + "=LOCALE:PATH");
        continue;
      }
      Database.Locale = Converter->Locale;
      Database.Path = Converter->Database;
    }
    if (const auto Path = Config->Value(*Index, "path"); Path && Type == "plain")
      Database.IndexFile = Path->Value + ".sph";

    // The index's settings: its own, or those the option names.
    const TSphinxConfig* SettingsConfig = Config;
    const TSection* Settings = Index;
    if (const auto Given = Options.Settings.find(Name); Given != Options.Settings.end()) {
      const std::size_t Colon = Given->second.rfind(':');
      const TSphinxConfig* Other = Colon == std::string::npos ? nullptr : Load(Given->second.substr(0, Colon));
      Settings = Other != nullptr ? Other->Find("index", Given->second.substr(Colon + 1)) : nullptr;
      if (Settings == nullptr) {
        Problems.push_back({"", 0,
                            "--settings " + Name + "=" + Given->second +
                                ": expected INDEX=CONFIG:INDEX, naming an index of that configuration"});
        continue;
      }
      SettingsConfig = Other;
    } else if (Type == "distributed") {
      Problem(0, "it is served by agents, and its settings are not in this configuration: give the index they "
                 "have with --settings " +
                     Name + "=CONFIG:INDEX");
      continue;
    }
    std::string Error;
    Database.Rule = MakeRule(*SettingsConfig, *Settings, Error);
    if (!Database.Rule) {
      Problems.push_back({SettingsConfig->File(), Settings->Line, "index " + Quoted(Settings->Name) + ": " + Error});
      continue;
    }

    Database.CodePage = codepages::OfLocale(Database.Locale);
    try {
      Database.File = std::make_shared<const TShareFile>(Database.Path, Database.CodePage);
      Database.File->Check();
    } catch (const Exception& E) { // GCOVR_EXCL_BR_LINE: opening raises the program's errors alone
      Problem(0, "its database " + Quoted(Database.Path) + " cannot be read: " + E.Message());
      continue;
    }
    Served.Databases.push_back(std::move(Database));
  }
  for (const auto* Given : {&Options.Databases, &Options.Settings})
    for (const auto& [Name, Value] : *Given)
      if (Names.count(Name) == 0)
        Problems.push_back({"", 0,
                            (Given == &Options.Databases ? "--database " : "--settings ") + Name + "=" + Value +
                                ": no index of that name is served"});
  if (Served.Databases.empty() && Problems.empty())
    Problems.push_back({"", 0, "the configurations serve no database: they have no index"});
  return Served;
}

} // namespace tolvane::search
