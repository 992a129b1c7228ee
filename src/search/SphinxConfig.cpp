// SphinxConfig.cpp - a Sphinx configuration file read into its sections and settings.
#include "search/SphinxConfig.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace tolvane::search {

namespace {

// The newline is left out because LogicalLines splits at it. "\r" counts, so a line ending in CR
// LF still shows its trailing backslash once trimmed.
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\f' || C == '\v'; }

// The result is a view into the caller's characters and lasts no longer than they do.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front()))
    S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back()))
    S.remove_suffix(1);
  return S;
}

// The characters of the names of sections and keys, as Sphinx takes them.
bool IsNameChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// The name at the start of S, and S after it.
std::string_view TakeName(std::string_view& S) {
  std::size_t N = 0;
  while (N < S.size() && IsNameChar(S[N]))
    ++N;
  // Where S starts with no name character the name is empty and S loses only its outer blanks, so
  // callers test for an empty name. "index a : b" gives "index" and leaves "a : b".
  const std::string_view Name = S.substr(0, N);
  S = Trim(S.substr(N));
  return Name;
}

// A logical line: the physical lines joined where one ends in a backslash, comments removed.
struct TLine {
  std::string Text;
  int Number;
};

std::vector<TLine> LogicalLines(std::string_view Text) {
  std::vector<TLine> Lines;
  std::string Current;
  int Number = 0, Start = 0;
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    const std::string_view Physical = Text.substr(0, End);
    Text = End == std::string_view::npos ? std::string_view{} : Text.substr(End + 1);
    // Start moves only while nothing is gathered, so a joined line keeps the number of its first
    // physical line. The blank added at each join keeps Current from being empty, even after a
    // line that holds just a backslash.
    if (Current.empty())
      Start = Number + 1;
    ++Number;
    // A comment runs to the end of its line; "\#" is a "#" of the value.
    std::string Kept;
    for (std::size_t I = 0; I < Physical.size() && Physical[I] != '#'; ++I) {
      // The extra step over the "#" keeps the loop's condition from seeing it: "a\#b # c" is kept
      // as "a#b ".
      const bool Escaped = Physical[I] == '\\' && I + 1 < Physical.size() && Physical[I + 1] == '#';
      Kept += Escaped ? Physical[++I] : Physical[I];
    }
    std::string_view Line = Trim(Kept);
    const bool Joined = !Line.empty() && Line.back() == '\\';
    if (Joined)
      Line.remove_suffix(1);
    Current += Line;
    // A backslash on the last line has nothing to join, so what was gathered is still stored.
    if (Joined && !Text.empty()) {
      Current += ' ';
      continue;
    }
    if (!Trim(Current).empty())
      Lines.push_back({std::string(Trim(Current)), Start});
    Current.clear();
  }
  return Lines;
}

bool IsName(std::string_view S) {
  for (const char C : S)
    if (!IsNameChar(C))
      return false;
  return !S.empty();
}

const std::set<std::string_view> NamedKinds = {"source", "index"};
const std::set<std::string_view> UnnamedKinds = {"indexer", "searchd", "common"};

} // namespace

TSphinxConfig TSphinxConfig::Parse(std::string_view Text, std::string File, std::vector<TProblem>& Problems) {
  TSphinxConfig Config;
  Config.FFile = File;
  const auto Problem = [&](int Line, std::string Message) { Problems.push_back({File, Line, std::move(Message)}); };
  if (Text.substr(0, 2) == "#!") {
    Problem(1, "the configuration is a script (it starts with \"#!\"): give the configuration it prints");
    return Config;
  }
  // Points into FSections, which may move its elements when it grows; this holds because sections
  // are added only while Open is null, and Open is set after the push.
  TSection* Open = nullptr;
  for (const TLine& Line : LogicalLines(Text)) {
    std::string_view S = Line.Text;
    if (Open == nullptr) {
      // A section's head, its brace on this line or alone on the next.
      if (S == "{" && !Config.FSections.empty() && Config.FSections.back().Line < 0) {
        Config.FSections.back().Line = -Config.FSections.back().Line;
        Open = &Config.FSections.back();
        continue;
      }
      TSection Section;
      Section.Kind = std::string(TakeName(S));
      if (NamedKinds.count(Section.Kind) != 0) {
        Section.Name = std::string(TakeName(S));
        if (Section.Name.empty()) {
          Problem(Line.Number, "a " + Section.Kind + " section needs a name");
          continue;
        }
        if (!S.empty() && S.front() == ':') {
          S = Trim(S.substr(1));
          Section.Parent = std::string(TakeName(S));
          if (Section.Parent.empty()) {
            Problem(Line.Number, "the section names no section to inherit from after \":\"");
            continue;
          }
        }
      } else if (UnnamedKinds.count(Section.Kind) == 0) {
        Problem(Line.Number, "expected a section (source, index, indexer, searchd or common), found \"" +
                                 std::string(Line.Text.substr(0, 60)) + "\"");
        // Open stays null after a refused head, so the lines of its body are then read as heads
        // and reported too.
        continue;
      }
      Section.Line = Line.Number;
      if (S == "{") {
        Config.FSections.push_back(std::move(Section));
        Open = &Config.FSections.back();
      } else if (S.empty()) {
        Section.Line = -Line.Number; // waiting for its brace
        Config.FSections.push_back(std::move(Section));
      } else {
        Problem(Line.Number, "expected \"{\" after the section's name, found \"" + std::string(S.substr(0, 60)) + "\"");
      }
      continue;
    }
    if (S == "}") {
      Open = nullptr;
      continue;
    }
    // The first "=" divides the line, so a value may hold more of them: "k = A=b c" gives the key
    // "k" and the value "A=b c".
    const std::size_t Equals = S.find('=');
    const std::string_view Key = Trim(S.substr(0, Equals));
    if (Equals == std::string_view::npos || !IsName(Key)) {
      Problem(Line.Number, "expected \"key = value\" or \"}\", found \"" + std::string(S.substr(0, 60)) + "\"");
      continue;
    }
    Open->Settings.push_back({std::string(Key), std::string(Trim(S.substr(Equals + 1))), Line.Number});
  }
  // Heads that never got their brace are reported here and their lines made positive again, so no
  // caller meets a negative one.
  for (TSection& Section : Config.FSections)
    if (Section.Line < 0) {
      Problem(-Section.Line, "the section has no \"{\"");
      Section.Line = -Section.Line;
    }
  if (Open != nullptr)
    Problem(Open->Line, "the section is not closed: \"}\" is missing");
  return Config;
}

const TSection* TSphinxConfig::Find(std::string_view Kind, std::string_view Name) const {
  for (const TSection& Section : FSections)
    if (Section.Kind == Kind && Section.Name == Name)
      return &Section;
  return nullptr;
}

std::vector<TSetting> TSphinxConfig::Values(const TSection& Section, std::string_view Key) const {
  std::set<const TSection*> Seen;
  // The walk stays within one kind, and a section already in Seen ends it, so parents that name
  // each other cannot loop forever.
  for (const TSection* At = &Section; At != nullptr && Seen.insert(At).second;
       At = At->Parent.empty() ? nullptr : Find(At->Kind, At->Parent)) {
    std::vector<TSetting> Own;
    for (const TSetting& Setting : At->Settings)
      if (Setting.Key == Key)
        Own.push_back(Setting);
    // The nearest section with the key hides its parent's values as a whole: one "agent" here
    // replaces two there.
    if (!Own.empty())
      return Own;
  }
  return {};
}

std::optional<TSetting> TSphinxConfig::Value(const TSection& Section, std::string_view Key) const {
  std::vector<TSetting> All = Values(Section, Key);
  if (All.empty())
    return std::nullopt;
  // Settings are kept in file order, so the last one stands lowest in its section.
  return All.back();
}

std::optional<std::string> ReadConfigFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::error_code Error;
  // Some systems open a folder as a stream, hence the second test; with Error passed it reports
  // failure without throwing. An empty file gives an empty text, not nothing.
  if (!In.is_open() || std::filesystem::is_directory(Path, Error))
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::string ProblemText(const TProblem& Problem) {
  std::string Text;
  if (!Problem.File.empty())
    Text = Problem.File + (Problem.Line > 0 ? ":" + std::to_string(Problem.Line) : "") + ": ";
  return Text + Problem.Message;
}

std::string Quoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

} // namespace tolvane::search
