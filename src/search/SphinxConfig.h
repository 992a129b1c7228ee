// SphinxConfig.h - a Sphinx 2.2 configuration file read as indexer and searchd read it: its sections and their
// settings, each with the line it stands on, and an index's settings through the index it inherits from.
//
// The syntax: "#" starts a comment; a section is "KIND NAME [: PARENT] { ... }" (KIND source or index) or
// "KIND { ... }" (indexer, searchd, common); a setting is "key = value" on one line, a backslash at the end of
// a line joining the next one to it; a key may be repeated (listen, agent). A configuration that starts with
// "#!" is a script whose output is the configuration: it is refused, never run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::search {

// What is wrong in a configuration, and where: the file and line, 0 when the whole file is meant.
struct TProblem {
  std::string File;
  int Line = 0;
  std::string Message;
};

struct TSetting {
  std::string Key, Value;
  int Line = 0;
};

struct TSection {
  std::string Kind;   // source, index, indexer, searchd, common
  std::string Name;   // empty for indexer, searchd and common
  std::string Parent; // the section it inherits from, or empty
  int Line = 0;
  std::vector<TSetting> Settings;
};

class TSphinxConfig {
public:
  // Reads Text, the contents of the file named File; what cannot be read is added to Problems and left out.
  static TSphinxConfig Parse(std::string_view Text, std::string File, std::vector<TProblem>& Problems);

  const std::string& File() const { return FFile; }
  const std::vector<TSection>& Sections() const { return FSections; }
  // The first section of a kind and name (searchd: name empty); null when there is none.
  const TSection* Find(std::string_view Kind, std::string_view Name = {}) const;

  // Every value of a key, the section's own or, where it has none, those of the section it inherits from
  // (and so on up); empty when none has the key. A chain of parents that loops or names a missing section
  // ends there.
  std::vector<TSetting> Values(const TSection& Section, std::string_view Key) const;
  // The last of those values (Sphinx takes the last where a key takes one value).
  std::optional<TSetting> Value(const TSection& Section, std::string_view Key) const;

private:
  std::string FFile;
  std::vector<TSection> FSections;
};

// The text of the configuration file at Path; nothing where it cannot be read or is a folder.
std::optional<std::string> ReadConfigFile(const std::string& Path);

// A problem as reports list it: "FILE:LINE: MESSAGE", without the line where it is 0 and without the file where it
// names none.
std::string ProblemText(const TProblem& Problem);

// Text between double quotes, as messages name settings, files and indexes.
std::string Quoted(std::string_view Text);

} // namespace tolvane::search
