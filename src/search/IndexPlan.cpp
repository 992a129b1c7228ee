// IndexPlan.cpp - the indexes that tolvane-search index builds, their databases and their records.
#include "search/IndexPlan.h"

#include "BigDB/ShareRecord.h"
#include "search/ConfWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace tolvane::search {

TBuildPlan PlanBuild(const TSphinxConfig& Config, const std::vector<std::string>& Names,
                     std::vector<TProblem>& Problems) {
  const auto Problem = [&](int Line, std::string Message) {
    Problems.push_back({Config.File(), Line, std::move(Message)});
  };
  TBuildPlan Plan;
  // The databases of every plain index, in the order of the configuration; a database in parts apart from an
  // index of its name that is whole.
  std::map<std::pair<std::string, bool>, std::size_t> Place;
  std::set<std::string> Plain;
  for (const TSection& Section : Config.Sections()) {
    if (Section.Kind != "index")
      continue;
    const auto Type = Config.Value(Section, "type");
    if (Type && Type->Value != "plain")
      continue;
    Plain.insert(Section.Name);
    TPlannedIndex Index;
    Index.Name = Section.Name;
    Index.Build = Names.empty();
    if (const auto Path = Config.Value(Section, "path"))
      Index.Path = Path->Value;
    const auto SourceName = Config.Value(Section, "source");
    const TSection* Source = SourceName ? Config.Find("source", SourceName->Value) : nullptr;
    if (const auto Command = Source != nullptr ? Config.Value(*Source, "xmlpipe_command") : std::nullopt)
      Index.Source = ParseConverterCommand(Command->Value);
    // The index that builds it into files of its own: a name no other index has.
    Index.StagedName = Index.Name + "_building";
    while (Config.Find("index", Index.StagedName) != nullptr)
      Index.StagedName += "_";
    const bool Parted = Index.Source && Index.Source->Part && PartsName(Index.Name) != Index.Name;
    Index.FirstRecord = Parted ? Index.Source->FirstRecord : 0;
    const std::string Database = Parted ? PartsName(Index.Name) : Index.Name;
    const auto [At, New] = Place.try_emplace({Database, Parted}, Plan.Databases.size());
    if (New)
      Plan.Databases.push_back({Database, Parted, {}, {}, std::nullopt});
    Plan.Databases[At->second].Indexes.push_back(std::move(Index));
  }

  // What the names select: an index by its name, else the parts of a database by theirs.
  for (const std::string& Name : Names) {
    if (const TSection* Section = Config.Find("index", Name)) {
      if (Plain.count(Name) == 0) {
        Problem(Section->Line, "index " + Quoted(Name) + " is of type " +
                                   Quoted(Config.Value(*Section, "type")->Value) +
                                   ": indexer builds plain indexes alone");
        continue;
      }
      for (TPlannedDatabase& Database : Plan.Databases)
        for (TPlannedIndex& Index : Database.Indexes)
          Index.Build = Index.Build || Index.Name == Name;
      continue;
    }
    const auto Parts = Place.find({Name, true});
    if (Parts == Place.end()) {
      Problem(0, "no index or database " + Quoted(Name));
      continue;
    }
    for (TPlannedIndex& Index : Plan.Databases[Parts->second].Indexes)
      Index.Build = true;
  }

  std::vector<TPlannedDatabase> Built;
  for (TPlannedDatabase& Database : Plan.Databases) {
    if (std::none_of(Database.Indexes.begin(), Database.Indexes.end(), [](const auto& I) { return I.Build; }))
      continue;
    for (const TPlannedIndex& Index : Database.Indexes)
      if (Index.Build && Index.Path.empty())
        Problem(Config.Find("index", Index.Name)->Line, "index " + Quoted(Index.Name) + " has no path");
    if (Database.Parted) {
      std::sort(Database.Indexes.begin(), Database.Indexes.end(),
                [](const auto& A, const auto& B) { return A.FirstRecord < B.FirstRecord; });
      // The parts share one IDF: where any names one, all must name it.
      std::set<std::string> Idfs;
      for (const TPlannedIndex& Index : Database.Indexes) {
        const auto Idf = Config.Value(*Config.Find("index", Index.Name), "global_idf");
        Idfs.insert(Idf ? Idf->Value : std::string());
      }
      if (Idfs.size() > 1)
        Problem(0, "the parts of " + Quoted(Database.Name) +
                       " name different global_idf files, where they share one: write the configuration again");
      else
        Database.GlobalIdf = *Idfs.begin();
      // Queries ask for starts of words where the index keeps them; the parts share their settings.
      const TRuleSettings Rule = RuleSettings(Config, *Config.Find("index", Database.Indexes.front().Name));
      if (!Database.GlobalIdf.empty() &&
          (Rule.Expansion == TExpansion::ByIndex || Rule.Expansion == TExpansion::ByQuery))
        Database.QueryTerms = TTermSettings{Rule.MinLetters, Rule.MinLetters};
    }
    Built.push_back(std::move(Database));
  }
  Plan.Databases = std::move(Built);
  if (const TSection* Searchd = Config.Find("searchd"))
    if (const auto PidFile = Config.Value(*Searchd, "pid_file"))
      Plan.PidFile = PidFile->Value;
  return Plan;
}

std::int64_t ExpectedRecords(const TConverterCommand& Source, std::int64_t Size) {
  const std::int64_t Whole = Size / static_cast<std::int64_t>(sizeof(ShareRecord));
  if (!Source.Part)
    return Whole;
  const std::int64_t Left = std::max<std::int64_t>(0, Whole - Source.FirstRecord);
  return Source.Records < 0 ? Left : std::min(Left, Source.Records);
}

std::string StagedPath(std::string_view Path) { return std::string(Path) + ".building"; }

std::string StagedConfig(std::string_view Text, const TBuildPlan& Plan) {
  // Two line ends: the text's last line may end in a backslash, which would join the next one to it.
  std::string Out(Text);
  Out += "\n\n# Added by tolvane-search index: each index built into files of its own, which take the place of its\n"
         "# files once its records are counted.\n";
  for (const TPlannedDatabase& Database : Plan.Databases)
    for (const TPlannedIndex& Index : Database.Indexes)
      if (Index.Build)
        Out += "index " + Index.StagedName + " : " + Index.Name + "\n{\n\tpath = " + ConfValue(StagedPath(Index.Path)) +
               "\n}\n";
  return Out;
}

} // namespace tolvane::search
