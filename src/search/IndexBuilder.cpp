// IndexBuilder.cpp - the indexes of a configuration built by indexer processes at once, checked, put in place.
#include "search/IndexBuilder.h"

#include "platform/ChildProcess.h"
#include "platform/Server.h"
#include "platform/System.h"
#include "search/BuildProgress.h"
#include "search/GlobalIdf.h"
#include "search/IndexPlan.h"
#include "search/IndexerOutput.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>

namespace tolvane::search {

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using TStage = TDatabaseProgress::TStage;

// How often the lines of a terminal are drawn again, and how often a line is written of each database at work
// where standard error is no terminal.
constexpr auto TerminalRedraw = std::chrono::milliseconds(100);
constexpr auto PlainProgress = std::chrono::seconds(10);

double Seconds(TClock::duration Duration) { return std::chrono::duration<double>(Duration).count(); }

// The size of a file, or -1 and why in Error.
std::int64_t FileSize(const std::string& Path, std::string& Error) {
  std::error_code Code;
  const auto Size = fs::file_size(Path, Code);
  if (Code) {
    Error = Code.message();
    return -1;
  }
  return static_cast<std::int64_t>(Size);
}

// The files of the index of path Path whose names go on with Dot (".building.", ".new."): their extensions.
std::vector<std::string> FilesOf(const std::string& Path, const std::string& Dot) {
  const fs::path Whole(Path);
  const std::string Start = Whole.filename().string() + Dot;
  std::vector<std::string> Extensions;
  std::error_code Code;
  for (fs::directory_iterator It(Whole.parent_path().empty() ? fs::path(".") : Whole.parent_path(), Code), End;
       !Code && It != End; It.increment(Code)) {
    const std::string Name = It->path().filename().string();
    if (Name.size() > Start.size() && Name.compare(0, Start.size(), Start) == 0)
      Extensions.push_back(Name.substr(Start.size()));
  }
  return Extensions;
}

void RemoveFiles(const std::string& Path, const std::string& Dot) {
  std::error_code Ignored;
  for (const std::string& Extension : FilesOf(Path, Dot))
    fs::remove(Path + Dot + Extension, Ignored);
}

// A file of this run's own, in a folder of its own that only this user can enter (the configuration may hold
// the passwords of SQL sources) made in the folder for temporary files; both removed with their owner.
class TTemporaryFile {
public:
  // Text written to the file; Path() empty, and why in Error, where it cannot be.
  TTemporaryFile(std::string_view Text, std::string& Error) {
    std::error_code Code;
    const fs::path Temporary = fs::temp_directory_path(Code);
    if (Code) {
      Error = "no folder for temporary files: " + Code.message() + " (TMPDIR names it)";
      return;
    }
    std::random_device Random;
    // A folder made here, never one that another made first; closed to others before anything is in it.
    for (int Tries = 0; Tries < 8 && FFolder.empty(); ++Tries)
      if (const fs::path Folder = Temporary / ("tolvane-index-" + std::to_string(Random()));
          fs::create_directory(Folder, Code))
        FFolder = Folder.string();
    if (FFolder.empty()) {
      // GCOVR_EXCL_BR_START: no error only where eight new names were all taken, which no test makes
      Error = "cannot make a folder in " + Temporary.string() + (Code ? ": " + Code.message() : std::string());
      // GCOVR_EXCL_BR_STOP
      return;
    }
    fs::permissions(FFolder, fs::perms::owner_all, Code);
    const std::string Path = (fs::path(FFolder) / "sphinx.conf").string();
    std::ofstream Out(Path, std::ios::binary);
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    Out.close();
    if (Code || !Out) // GCOVR_EXCL_BR_LINE: a folder just made that cannot be closed or written, a full disk
      Error = "cannot write " + Path; // GCOVR_EXCL_LINE: see above
    else
      FPath = Path;
  }
  ~TTemporaryFile() {
    std::error_code Ignored;
    if (!FFolder.empty())
      fs::remove_all(FFolder, Ignored);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  const std::string& Path() const { return FPath; }

private:
  std::string FFolder, FPath;
};

// An index being built, and what its database file held when its indexer started.
struct TIndexState {
  const TPlannedIndex* Plan = nullptr;
  TIndexerOutput Output;
  std::int64_t SizeAtStart = -1;
  std::string SizeError;
  bool Failed = false;
};

struct TDatabaseState {
  const TPlannedDatabase* Plan = nullptr;
  TDatabaseProgress Progress;
  std::vector<TIndexState> Indexes;
  std::vector<std::string> Dictionaries; // the dumps of its parts' dictionaries, for its IDF
  std::size_t Pending = 0;               // jobs started or queued, not yet ended
  bool Failed = false;
  TClock::time_point Started;
};

struct TJob {
  enum class TKind { Index, Dictionary, Idf };
  TKind Kind;
  std::size_t Database, Index = 0;
  std::vector<std::string> Arguments;
  std::string OutputFile; // where standard output goes; empty: read with standard error
};

struct TRunning {
  TJob Job;
  std::unique_ptr<sys::TChildProcess> Child;
  TIndexerOutput Output; // of a job other than an index's, whose output its index's state keeps
};

class TBuilder {
public:
  TBuilder(const TBuildOptions& Options, const TBuildPlan& Plan, std::string StagedConfig)
      : FOptions(Options), FPlan(Plan), FStagedConfig(std::move(StagedConfig)), FTerminal(sys::StdErrorTerminal()),
        FShown(TClock::now()) {
    for (const TPlannedDatabase& Planned : Plan.Databases) {
      TDatabaseState& Database = FDatabases.emplace_back();
      Database.Plan = &Planned;
      Database.Progress.Name = Planned.Name;
      FNameWidth = std::max(FNameWidth, Planned.Name.size());
      for (const TPlannedIndex& Index : Planned.Indexes)
        Database.Indexes.emplace_back().Plan = &Index;
      for (std::size_t I = 0; I < Planned.Indexes.size(); ++I)
        if (Planned.Indexes[I].Build) {
          FQueue.push_back({TJob::TKind::Index,
                            FDatabases.size() - 1,
                            I,
                            {Options.Indexer, "--config", FStagedConfig, Planned.Indexes[I].StagedName},
                            {}});
          ++Database.Pending;
        }
      Database.Progress.Parts = static_cast<int>(Database.Pending);
    }
  }

  int Run() {
    const TClock::time_point Start = TClock::now();
    while (!FQueue.empty() || !FRunning.empty()) {
      if (const auto Signal = sys::TakeStop()) {
        Stop(*Signal);
        break;
      }
      while (FRunning.size() < FOptions.Jobs && !FQueue.empty()) {
        TJob Job = std::move(FQueue.front());
        FQueue.pop_front();
        StartJob(std::move(Job));
      }
      std::vector<int> Outputs;
      for (const TRunning& Running : FRunning)
        Outputs.push_back(Running.Child->Output());
      const std::vector<bool> Readable = sys::WaitReadable(Outputs, 100);
      for (std::size_t I = 0; I < FRunning.size(); ++I)
        if (Readable[I])
          OutputOf(FRunning[I]).Add(FRunning[I].Child->Read());
      for (std::size_t I = 0; I < FRunning.size();) {
        if (!FRunning[I].Child->Ended()) {
          ++I;
          continue;
        }
        TRunning Ended = std::move(FRunning[I]);
        FRunning.erase(FRunning.begin() + static_cast<std::ptrdiff_t>(I));
        // What it wrote before it ended and is not read yet: no more than a pipe or a terminal holds, which one
        // read takes (a command it left running may write on, and is not waited for).
        OutputOf(Ended).Add(Ended.Child->Read());
        OutputOf(Ended).Finish();
        JobEnded(Ended);
      }
      Show(false);
    }
    int Status = FFailed ? 1 : 0;
    if (FOptions.Rotate && FToRotate && !FStopped && !SignalSearchd())
      Status = 1;
    Show(true);
    const std::string Text = Summary(Progresses(false), Seconds(TClock::now() - Start));
    sys::StdErrorWrite(Text.data(), Text.size());
    return Status;
  }

private:
  TIndexerOutput& OutputOf(TRunning& Running) {
    return Running.Job.Kind == TJob::TKind::Index ? FDatabases[Running.Job.Database].Indexes[Running.Job.Index].Output
                                                  : Running.Output;
  }

  void StartJob(TJob Job) {
    TDatabaseState& Database = FDatabases[Job.Database];
    if (Database.Progress.Stage == TStage::Waiting) {
      Database.Progress.Stage = TStage::Indexing;
      Database.Started = TClock::now();
      // The records of all its parts, those that wait for a job too, as its files are now.
      for (TIndexState& Index : Database.Indexes)
        if (Index.Plan->Source)
          Index.SizeAtStart = FileSize(Index.Plan->Source->Database, Index.SizeError);
    }
    if (Job.Kind == TJob::TKind::Index)
      // What an earlier run left of its build, which indexer would not write again.
      RemoveFiles(Database.Indexes[Job.Index].Plan->Path, ".building.");
    // indexer shows its progress to a terminal alone.
    sys::TChildProcess::TOptions Options;
    Options.Terminal = Job.Kind == TJob::TKind::Index;
    Options.OutputFile = Job.OutputFile;
    auto Child = std::make_unique<sys::TChildProcess>(Job.Arguments, Options);
    TRunning Running{std::move(Job), std::move(Child), {}};
    if (!Running.Child->Started()) {
      // Ended at once: its report is why it could not start.
      OutputOf(Running).Add(Running.Child->Error() + "\n");
      JobEnded(Running);
      return;
    }
    FRunning.push_back(std::move(Running));
  }

  // Stopped by a signal: every child ended, and what the databases not yet built have written removed.
  void Stop(int Signal) {
    FRunning.clear();
    FQueue.clear();
    for (TDatabaseState& Database : FDatabases) {
      if (Database.Progress.Stage == TStage::Built || Database.Progress.Stage == TStage::Failed)
        continue;
      RemoveBuilt(Database);
      Finish(Database, TStage::Stopped);
    }
    FStopped = true;
    Report(std::string("stopped by ") + (Signal == SIGINT ? "SIGINT" : "SIGTERM") +
               ": the databases not yet built are left as they were",
           !FToRotate ? std::vector<std::string>()
                      : std::vector<std::string>{"searchd is not told of those built: their files wait as "
                                                 "PATH.new.* for its next SIGHUP or start"});
  }

  // What a database not built has written: its indexes' staged files, its dictionaries, its staged IDF.
  void RemoveBuilt(TDatabaseState& Database) {
    for (const TIndexState& Index : Database.Indexes)
      if (Index.Plan->Build)
        RemoveFiles(Index.Plan->Path, ".building.");
    RemoveDictionaries(Database);
    std::error_code Ignored;
    if (!Database.Plan->GlobalIdf.empty())
      fs::remove(StagedPath(Database.Plan->GlobalIdf), Ignored);
  }

  // The lines of a report, each indented under its first; the staged index's name as the index's own.
  void Report(const std::string& First, const std::vector<std::string>& Lines, const TPlannedIndex* Index = nullptr) {
    FAbove.push_back("tolvane-search: " + First);
    for (std::string Line : Lines) {
      if (Index != nullptr)
        for (std::size_t At; (At = Line.find("'" + Index->StagedName + "'")) != std::string::npos;)
          Line.replace(At, Index->StagedName.size() + 2, "'" + Index->Name + "'");
      FAbove.push_back("  " + Line);
    }
  }

  void JobEnded(TRunning& Running) {
    const TJob& Job = Running.Job;
    TDatabaseState& Database = FDatabases[Job.Database];
    const std::optional<int> Status = Running.Child->Started() ? Running.Child->Ended() : std::optional<int>(-1);
    if (Job.Kind == TJob::TKind::Index) {
      IndexEnded(Database, Database.Indexes[Job.Index], *Status);
    } else if (*Status != 0 || Running.Output.Failed()) {
      // indextool --dumpdict writes its errors to standard output, into the dump.
      if (!Job.OutputFile.empty()) {
        std::ifstream Dump(Job.OutputFile, std::ios::binary);
        std::string Head(65536, '\0');
        Dump.read(Head.data(), static_cast<std::streamsize>(Head.size()));
        Running.Output.Add(Head.substr(0, static_cast<std::size_t>(Dump.gcount())));
        Running.Output.Finish();
      }
      Report(Database.Plan->Name + ": its IDF cannot be built: indextool " +
                 (Job.Kind == TJob::TKind::Idf ? "--buildidf" : "--dumpdict") + StatusText(*Status) + ":",
             Running.Output.Reasons());
      Database.Failed = true;
    }
    if (--Database.Pending == 0)
      DatabaseStepEnded(Job.Database, Job.Kind);
  }

  static std::string StatusText(int Status) {
    return Status < 0    ? " could not be run"
           : Status == 0 ? " failed"
                         : " failed (status " + std::to_string(Status) + ")";
  }

  void IndexEnded(TDatabaseState& Database, TIndexState& Index, int Status) {
    const TPlannedIndex& Plan = *Index.Plan;
    const std::optional<std::int64_t> Stored = Index.Output.Stored();
    if (Status != 0 || Index.Output.Failed() || !Stored) {
      Report("index " + Plan.Name + ": indexer" + StatusText(Status) +
                 (Status == 0 && !Index.Output.Failed() ? ", saying nothing of the documents it stored" : "") + ":",
             Index.Output.Reasons(), &Plan);
      Index.Failed = true;
    } else if (Plan.Source) {
      // The records its source had to give: those of the file when indexer started, or when it ended, where
      // the file has grown (the last part, and a database whole, take every record there is).
      std::string Error = Index.SizeError;
      const std::int64_t SizeAtEnd = Index.SizeAtStart < 0 ? -1 : FileSize(Plan.Source->Database, Error);
      const std::int64_t Low = ExpectedRecords(*Plan.Source, std::min(Index.SizeAtStart, SizeAtEnd)),
                         High = ExpectedRecords(*Plan.Source, std::max(Index.SizeAtStart, SizeAtEnd));
      const std::string File = Quoted(Plan.Source->Database);
      if (SizeAtEnd < 0) {
        Report("index " + Plan.Name + ": its database " + File + " cannot be read (" + Error + "); indexer stored " +
                   Grouped(*Stored) + " documents:",
               Index.Output.Reasons(), &Plan);
        Index.Failed = true;
      } else if (*Stored < Low || *Stored > High) {
        std::string Holds = (Plan.Source->Part ? "its part of " : "") + File + " holds " + Grouped(Low);
        if (High != Low)
          Holds += " to " + Grouped(High);
        Holds += High == 1 ? " record" : " records";
        if (Plan.Source->Part)
          Holds += " (from record " + Grouped(Plan.Source->FirstRecord + 1) + ")";
        Report("index " + Plan.Name + ": indexer stored " + Grouped(*Stored) + " documents, where " + Holds + ":",
               Index.Output.Reasons(), &Plan);
        Index.Failed = true;
      }
    }
    if (Index.Failed) {
      Database.Failed = true;
      RemoveFiles(Plan.Path, ".building.");
    } else {
      ++Database.Progress.PartsBuilt;
      // Where standard error is no terminal, a line as each part is built.
      if (!FTerminal && Database.Pending > 1 && !Database.Failed)
        FAbove.push_back(ProgressLine(Progress(Database), FNameWidth));
    }
  }

  // The step of a database ends: all its indexes built, all its dictionaries dumped, or its IDF written.
  void DatabaseStepEnded(std::size_t Number, TJob::TKind Step) {
    TDatabaseState& Database = FDatabases[Number];
    const TPlannedDatabase& Plan = *Database.Plan;
    if (Database.Failed) {
      RemoveBuilt(Database);
      Finish(Database, TStage::Failed);
      Report(Plan.Name + ": not built; its indexes are left as they were", {});
      return;
    }
    if (Step == TJob::TKind::Index && !Plan.GlobalIdf.empty()) {
      // The IDF of its parts, from their dictionaries: the new ones, and those of the parts not built again.
      Database.Progress.Stage = TStage::BuildingIdf;
      for (std::size_t I = 0; I < Plan.Indexes.size(); ++I) {
        const TPlannedIndex& Index = Plan.Indexes[I];
        const std::string Dump = StagedPath(Plan.GlobalIdf) + "." + std::to_string(I + 1) + ".dict";
        Database.Dictionaries.push_back(Dump);
        FQueue.push_front({TJob::TKind::Dictionary,
                           Number,
                           I,
                           {FOptions.Indextool, "--config", FOptions.Config, "--dumpdict",
                            (Index.Build ? StagedPath(Index.Path) : Index.Path) + ".spi", "--stats"},
                           Dump});
        ++Database.Pending;
      }
      return;
    }
    if (Step == TJob::TKind::Dictionary) {
      const std::optional<std::string> Shared = WriteShared(Database);
      if (!Shared) {
        RemoveBuilt(Database);
        Finish(Database, TStage::Failed);
        Report(Plan.Name + ": not built; its indexes are left as they were", {});
        return;
      }
      FQueue.push_front({TJob::TKind::Idf,
                         Number,
                         0,
                         {FOptions.Indextool, "--buildidf", *Shared, "--out", StagedPath(Plan.GlobalIdf)},
                         {}});
      ++Database.Pending;
      return;
    }
    RemoveDictionaries(Database);
    // In place: the IDF first, whole, by its new name; then the indexes' files.
    std::error_code Code;
    if (!Plan.GlobalIdf.empty())
      fs::rename(StagedPath(Plan.GlobalIdf), Plan.GlobalIdf, Code);
    for (const TIndexState& Index : Database.Indexes)
      if (!Code && Index.Plan->Build) // GCOVR_EXCL_BR_LINE: Code is set by a refused rename alone
        Place(*Index.Plan, Code);
    if (Code) { // GCOVR_EXCL_START: the folder of the files, which indexer wrote to, refuses a rename
      Database.Failed = true;
      Report(Plan.Name + ": its new files cannot be put in place: " + Code.message(), {});
      Finish(Database, TStage::Failed);
      return;
    } // GCOVR_EXCL_STOP
    FToRotate = FOptions.Rotate;
    Finish(Database, TStage::Built);
    FAbove.push_back(BuiltLine(Database.Progress, FNameWidth));
  }

  // The dictionary of the IDF, from the parts' dictionaries (search/GlobalIdf.h): its path; nothing, said why,
  // where it cannot be written.
  std::optional<std::string> WriteShared(TDatabaseState& Database) {
    const std::string Shared = StagedPath(Database.Plan->GlobalIdf) + ".shared.dict";
    try {
      std::deque<std::ifstream> Dumps; // which stay where they are as more come
      std::vector<std::istream*> Parts;
      for (const std::string& Dump : Database.Dictionaries)
        Parts.push_back(&Dumps.emplace_back(Dump, std::ios::binary));
      std::ofstream Out(Shared, std::ios::binary);
      Database.Dictionaries.push_back(Shared);
      WriteSharedDictionary(Parts, Out, Database.Plan->QueryTerms);
      Out.close();
      if (!Out) // GCOVR_EXCL_BR_LINE: a folder that indextool has just written to, full
        throw std::runtime_error("cannot write " + Shared); // GCOVR_EXCL_LINE: see above
      return Shared;
    } catch (const std::exception& E) { // GCOVR_EXCL_BR_LINE: WriteSharedDictionary raises std::runtime_error alone
      Report(Database.Plan->Name + ": its IDF cannot be built: " + E.what(), {});
      return std::nullopt;
    }
  }

  // The files of a built index in the place of its live files, or with Rotate where searchd takes them from.
  void Place(const TPlannedIndex& Index, std::error_code& Code) {
    const std::string Staged = StagedPath(Index.Path);
    // A rotation still waiting is of older files than these.
    if (FOptions.Rotate)
      RemoveFiles(Index.Path, ".new.");
    std::error_code Ignored;
    for (const std::string& Extension : FilesOf(Index.Path, ".building.")) {
      // The index's own files are PATH.sp? (but its lock, PATH.spl); indexer leaves others behind it (PATH.tmps).
      const bool Own = Extension.size() == 3 && Extension.compare(0, 2, "sp") == 0 && Extension != "spl";
      if (!Own)
        fs::remove(Staged + "." + Extension, Ignored);
      else if (!Code) // GCOVR_EXCL_BR_LINE: Code is set by a refused rename alone
        fs::rename(Staged + "." + Extension, Index.Path + (FOptions.Rotate ? ".new." : ".") + Extension, Code);
    }
  }

  void RemoveDictionaries(TDatabaseState& Database) {
    std::error_code Ignored;
    for (const std::string& Dump : Database.Dictionaries)
      fs::remove(Dump, Ignored);
    Database.Dictionaries.clear();
  }

  void Finish(TDatabaseState& Database, TStage Stage) {
    Database.Progress = Progress(Database);
    Database.Progress.Stage = Stage;
    FFailed = FFailed || Stage != TStage::Built;
  }

  // The progress of a database now.
  TDatabaseProgress Progress(const TDatabaseState& Database) const {
    TDatabaseProgress Progress = Database.Progress;
    if (Progress.Stage == TStage::Built || Progress.Stage == TStage::Failed || Progress.Stage == TStage::Stopped)
      return Progress;
    Progress.Done = 0;
    // Its records, where its sources run the converter: those of a database in parts all do.
    Progress.Total = Database.Indexes.front().Plan->Source ? std::optional<std::int64_t>(0) : std::nullopt;
    for (const TIndexState& Index : Database.Indexes) {
      if (!Index.Plan->Build)
        continue;
      Progress.Done += Index.Output.Collected();
      if (Progress.Total)
        *Progress.Total += ExpectedRecords(*Index.Plan->Source, Index.SizeAtStart < 0 ? 0 : Index.SizeAtStart);
    }
    if (Progress.Stage != TStage::Waiting)
      Progress.Elapsed = Seconds(TClock::now() - Database.Started);
    return Progress;
  }

  std::vector<TDatabaseProgress> Progresses(bool Unfinished) const {
    std::vector<TDatabaseProgress> All;
    for (const TDatabaseState& Database : FDatabases) {
      const TDatabaseProgress Now = Progress(Database);
      if (!Unfinished || Now.Stage == TStage::Waiting || Now.Stage == TStage::Indexing ||
          Now.Stage == TStage::BuildingIdf)
        All.push_back(Now);
    }
    return All;
  }

  // What standard error shows: on a terminal, the lines of the databases at work redrawn below those that stay;
  // elsewhere the lines that stay, and every few seconds a line of each database at work.
  void Show(bool Last) {
    const TClock::time_point Now = TClock::now();
    std::string Text;
    if (FTerminal) {
      if (!Last && FAbove.empty() && Now - FShown < TerminalRedraw)
        return;
      const std::vector<std::string> Lines =
          Last ? std::vector<std::string>()
               : StatusLines(Progresses(true), FNameWidth, FTerminal->Columns, FTerminal->Rows);
      Text = Redraw(FDrawn, FAbove, Lines);
      FDrawn = Lines.size();
    } else {
      for (const std::string& Line : FAbove)
        Text += Line + "\n";
      if (!Last && Now - FShown >= PlainProgress) {
        for (const TDatabaseProgress& Database : Progresses(true))
          if (Database.Stage == TStage::Indexing)
            Text += ProgressLine(Database, FNameWidth) + "\n";
      } else if (Text.empty()) {
        return;
      }
    }
    FAbove.clear();
    FShown = Now;
    sys::StdErrorWrite(Text.data(), Text.size());
  }

  // searchd sent SIGHUP by the pid of its pid_file, which rotates the new indexes in; false, said why, where it
  // cannot be.
  bool SignalSearchd() {
    std::ifstream In(FPlan.PidFile, std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::int64_t Pid = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Pid);
    std::string Why = "its pid_file " + Quoted(FPlan.PidFile) + " names no process: is it running?";
    if (Error == std::errc() && Pid > 0) {
      if (sys::SendHangup(Pid, Why)) {
        std::string Rotated;
        for (const TDatabaseState& Database : FDatabases) // in the order of the configuration
          if (Database.Progress.Stage == TStage::Built)
            Rotated += (Rotated.empty() ? "" : ", ") + Database.Plan->Name;
        FAbove.push_back("searchd (pid " + std::to_string(Pid) + ") told to rotate in " + Rotated);
        return true;
      }
      Why = "searchd of pid " + std::to_string(Pid) + " (its pid_file " + Quoted(FPlan.PidFile) + "): " + Why;
    }
    Report("searchd cannot be told to rotate the new indexes in: " + Why,
           {"they wait as PATH.new.* for searchd to take them when it starts, or for the next SIGHUP"});
    return false;
  }

  const TBuildOptions& FOptions;
  const TBuildPlan& FPlan;
  const std::string FStagedConfig;
  const std::optional<sys::TTerminalSize> FTerminal;
  std::vector<TDatabaseState> FDatabases;
  std::deque<TJob> FQueue;
  std::vector<TRunning> FRunning;
  std::vector<std::string> FAbove; // lines to show above the lines of the databases at work, without their ends
  std::size_t FNameWidth = 0, FDrawn = 0;
  TClock::time_point FShown;
  bool FFailed = false, FStopped = false, FToRotate = false; // FToRotate: new files wait for searchd
};

void Report(const std::vector<TProblem>& Problems) {
  std::string Text = "tolvane-search: nothing is built:\n";
  for (const TProblem& Problem : Problems)
    Text += "  " + ProblemText(Problem) + "\n";
  sys::StdErrorWrite(Text.data(), Text.size());
}

} // namespace

int BuildIndexes(const TBuildOptions& Options) {
  std::vector<TProblem> Problems;
  const std::optional<std::string> Read = ReadConfigFile(Options.Config);
  if (!Read) {
    Report({{Options.Config, 0, "cannot read the configuration"}});
    return 1;
  }
  const std::string& Text = *Read;
  const TSphinxConfig Config = TSphinxConfig::Parse(Text, Options.Config, Problems);
  const TBuildPlan Plan = Problems.empty() ? PlanBuild(Config, Options.Names, Problems) : TBuildPlan();
  if (Problems.empty() && Plan.Databases.empty())
    Problems.push_back({Options.Config, 0, "the configuration has no plain index"});
  if (Options.Rotate && Plan.PidFile.empty())
    Problems.push_back({Options.Config, Config.Find("searchd") ? Config.Find("searchd")->Line : 0,
                        "--rotate tells searchd by the pid_file of its section, which names none"});
  if (!Problems.empty()) {
    Report(Problems);
    return 1;
  }
  std::string Error;
  const TTemporaryFile Staged(StagedConfig(Text, Plan), Error);
  if (Staged.Path().empty()) {
    Report({{"", 0, Error}});
    return 1;
  }
  return TBuilder(Options, Plan, Staged.Path()).Run();
}

} // namespace tolvane::search
