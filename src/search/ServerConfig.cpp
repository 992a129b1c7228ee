// ServerConfig.cpp - the databases served, from Sphinx configurations and options.
#include "search/ServerConfig.h"

#include "BigDB/ShareRecord.h"
#include "codepages/CodePages.h"
#include "errors/Exceptions.h"
#include "search/ShareFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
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

// The commands of a pipeline and their words, as the shell splits them; nothing where it holds what the shell
// would do more with than split it (a redirection, an expansion, a list of commands).
std::optional<std::vector<std::vector<std::string>>> ShellPipeline(std::string_view Command) {
  std::vector<std::vector<std::string>> Commands(1);
  std::string Word;
  bool InWord = false;
  const auto EndWord = [&] {
    if (InWord)
      Commands.back().push_back(std::move(Word));
    Word.clear();
    InWord = false;
  };
  for (std::size_t I = 0; I < Command.size(); ++I) {
    const char C = Command[I];
    if (C == ' ' || C == '\t') {
      EndWord();
    } else if (C == '|') {
      EndWord();
      if (Commands.back().empty()) // "||", or a pipe with nothing before it
        return std::nullopt;
      Commands.emplace_back();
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
    } else if (std::string_view("&;<>()$`*?[]{}~#!").find(C) != std::string_view::npos) {
      return std::nullopt;
    } else {
      Word += C;
      InWord = true;
    }
  }
  EndWord();
  if (Commands.back().empty())
    return std::nullopt;
  return Commands;
}

// A number of a command's words ("+1", "3350"), from First on; nothing for another word.
std::optional<std::int64_t> WordNumber(std::string_view Word, std::size_t First = 0) {
  std::int64_t Value = 0;
  if (Word.size() <= First)
    return std::nullopt;
  const auto [End, Error] = std::from_chars(Word.data() + First, Word.data() + Word.size(), Value);
  if (Error != std::errc() || End != Word.data() + Word.size() || Value < 0)
    return std::nullopt;
  return Value;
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
  const auto Commands = ShellPipeline(Command);
  if (!Commands || Commands->size() > 3)
    return std::nullopt;
  // The converter: assignments, the program, the database.
  const std::vector<std::string>& Words = Commands->back();
  std::size_t At = 0;
  std::map<std::string, std::string> Variables;
  for (; At < Words.size() && IsAssignment(Words[At]); ++At)
    Variables[Words[At].substr(0, Words[At].find('='))] = Words[At].substr(Words[At].find('=') + 1);
  if (Words.size() - At != 2)
    return std::nullopt;
  const std::string& Program = Words[At];
  const std::size_t Slash = Program.rfind('/');
  if ((Slash == std::string::npos ? Program : Program.substr(Slash + 1)) != "Tolvane")
    return std::nullopt;
  TConverterCommand Converter;
  Converter.Database = Words[At + 1];
  // The first of the locale variables that is set and not empty, as the converter reads them.
  for (const char* Variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const auto Found = Variables.find(Variable); Found != Variables.end() && !Found->second.empty()) {
      Converter.Locale = Found->second;
      break;
    }
  if (Commands->size() == 1)
    return Converter;
  // A part of whole records of the database, read into the converter's standard input:
  // tail -c +FIRST_BYTE DATABASE [| head -c BYTES] | CONVERTER /dev/stdin
  constexpr std::int64_t Size = sizeof(ShareRecord);
  const std::vector<std::string>& Tail = Commands->front();
  const auto First = Tail.size() == 4 && Tail[0] == "tail" && Tail[1] == "-c" && Tail[2][0] == '+'
                         ? WordNumber(Tail[2], 1)
                         : std::nullopt;
  if (!First || *First < 1 || (*First - 1) % Size != 0 || Converter.Database != "/dev/stdin")
    return std::nullopt;
  Converter.Part = true;
  Converter.Database = Tail[3];
  Converter.FirstRecord = (*First - 1) / Size;
  if (Commands->size() == 3) {
    const std::vector<std::string>& Head = (*Commands)[1];
    const auto Bytes = Head.size() == 3 && Head[0] == "head" && Head[1] == "-c" ? WordNumber(Head[2]) : std::nullopt;
    if (!Bytes || *Bytes % Size != 0)
      return std::nullopt;
    Converter.Records = *Bytes / Size;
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

std::string PartsName(const std::string& Index) {
  const std::size_t Mark = Index.rfind("_part");
  if (Mark == std::string::npos || Mark == 0 || Mark + 5 == Index.size())
    return Index;
  for (std::size_t I = Mark + 5; I < Index.size(); ++I)
    if (!std::isdigit(static_cast<unsigned char>(Index[I])))
      return Index;
  return Index.substr(0, Mark);
}

namespace {

// The databases with the parts of each one joined into one, named as its parts are: PartOf gives each database's
// name as a part (empty for one that is whole), Records its records (-1: the rest of its file). The parts of a
// database follow one another, whole records without a gap, the last taking the rest.
std::vector<TDatabase> JoinedParts(std::vector<TDatabase> Databases, const std::vector<std::string>& PartOf,
                                   const std::vector<std::int64_t>& Records, std::vector<TProblem>& Problems) {
  std::vector<TDatabase> Joined;
  std::map<std::pair<std::size_t, std::string>, std::size_t> Place; // (searchd, name) -> its place in Joined
  std::map<std::string, std::vector<std::int64_t>> Counts;          // name -> each part's records, in order
  for (std::size_t D = 0; D < Databases.size(); ++D) {
    if (PartOf[D].empty()) {
      Joined.push_back(std::move(Databases[D]));
      continue;
    }
    const auto [At, New] = Place.try_emplace({Databases[D].Searchd, PartOf[D]}, Joined.size());
    Counts[PartOf[D]].push_back(Records[D]);
    if (New) {
      Joined.push_back(std::move(Databases[D]));
      Joined.back().Name = PartOf[D];
      continue;
    }
    TDatabase& Whole = Joined[At->second];
    if (Whole.Path != Databases[D].Path || Whole.Locale != Databases[D].Locale)
      Problems.push_back({"", 0,
                          "index \"" + Databases[D].Parts[0].Index + "\" serves another database than the " +
                              "other parts of \"" + PartOf[D] + "\""});
    Whole.Parts.push_back(Databases[D].Parts[0]);
  }
  for (TDatabase& Database : Joined) {
    const auto Found = Counts.find(Database.Name);
    if (Found == Counts.end())
      continue;
    // In the order of their records, which must follow one another.
    std::vector<std::size_t> Order(Database.Parts.size());
    for (std::size_t I = 0; I < Order.size(); ++I)
      Order[I] = I;
    std::sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
      return Database.Parts[A].FirstRecord < Database.Parts[B].FirstRecord;
    });
    std::vector<TPart> Parts;
    std::int64_t Next = 0;
    bool Follow = true;
    for (std::size_t K = 0; K < Order.size(); ++K) {
      const std::int64_t Count = Found->second[Order[K]];
      Follow = Follow && Database.Parts[Order[K]].FirstRecord == Next && (Count >= 0) == (K + 1 < Order.size());
      Next += Count;
      Parts.push_back(Database.Parts[Order[K]]);
    }
    if (!Follow)
      Problems.push_back({"", 0,
                          "the parts of \"" + Database.Name + "\" do not follow one another: their records " +
                              "must be whole, without a gap, the last taking the rest"});
    Database.Parts = std::move(Parts);
  }
  return Joined;
}

} // namespace

TServed ReadServed(const TServerOptions& Options, std::vector<TProblem>& Problems) {
  TServed Served;
  // The configurations read, those of the options' settings too, each once.
  std::map<std::string, std::unique_ptr<TSphinxConfig>> Read;
  const auto Load = [&](const std::string& Path) -> const TSphinxConfig* {
    auto& Slot = Read[Path];
    if (!Slot) {
      const std::optional<std::string> Text = ReadConfigFile(Path);
      if (!Text) {
        Problems.push_back({Path, 0, "cannot read the configuration"});
        return nullptr;
      }
      Slot = std::make_unique<TSphinxConfig>(TSphinxConfig::Parse(*Text, Path, Problems));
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
      // A database served in parts is named by the name of its parts.
      for (std::size_t S = 0; S < Configs.size() && !Found; ++S)
        for (int Part = 1; const TSection* Section = Configs[S]->Find("index", Name + "_part" + std::to_string(Part));
             ++Part) {
          Indexes.push_back({Configs[S], Section, S});
          Found = true;
        }
      if (!Found && !Configs.empty())
        Problems.push_back({"", 0, "no configuration has an index " + Quoted(Name)});
    }
  }

  std::set<std::string> Names;
  // Databases served in parts: the name of their parts, for each part.
  std::vector<std::string> PartOf;
  std::vector<std::int64_t> PartRecords; // the records of each part; -1: the rest of its database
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
    TPart Part;
    Part.Index = Name;
    std::int64_t Records = -1;
    std::string Whole; // the database's name where this index serves a part of it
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
      Part.FirstRecord = Converter->FirstRecord;
      Records = Converter->Records;
      // A part named as the parts of a database are (NAME_partK) is one of them; another stands for itself, its
      // records numbered in its file.
      if (Converter->Part && PartsName(Name) != Name)
        Whole = PartsName(Name);
    }
    if (const auto Path = Config->Value(*Index, "path"); Path && Type == "plain")
      Part.IndexFile = Path->Value + ".sph";
    Part.GlobalIdf = Config->Value(*Index, "global_idf").has_value();
    Database.Parts = {Part};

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
    PartOf.push_back(Whole);
    PartRecords.push_back(Records);
  }
  Served.Databases = JoinedParts(std::move(Served.Databases), PartOf, PartRecords, Problems);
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
