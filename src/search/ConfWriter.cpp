// ConfWriter.cpp - a Sphinx configuration written for share databases.
#include "search/ConfWriter.h"

#include "BigDB/ShareRecord.h"
#include "codepages/CodePages.h"

#include <cctype>

namespace tolvane::search {

namespace {

// The settings of examples/sphinx.conf's indexes, as tools/make-example-configs copies them: Shares, SharesCjk.
#define TOLVANE_INDEX_TEMPLATE(Row, Index, Parent, Settings) constexpr std::string_view Row = Settings;
#include "search/IndexTemplates.inc"
#undef TOLVANE_INDEX_TEMPLATE

// The names the configuration gives the templates of its indexes: no database's.
constexpr std::string_view SharesTemplate = "tolvane_shares", CjkTemplate = "tolvane_shares_cjk";

// The scripts (of CodePages.def) whose characters the indexes index one by one: Thai, Japanese, Chinese, Korean.
bool IndexedOneByOne(int CodePage) {
  const codepages::TCodePage* Row = codepages::Find(CodePage);
  // A code page without a row falls back to the ordinary template.
  if (Row == nullptr) // GCOVR_EXCL_BR_LINE: the code pages of locales are rows of the table alone
    return false;
  for (const std::string_view Script : {"Thai", "Jpan", "Hans", "Hant", "Kore"})
    if (Row->Script == Script)
      return true;
  return false;
}

// Tabs carry the key on to column 24 in steps of 8: "type" (4) takes three, "xmlpipe_command" (15)
// two, and a key of 24 or more none.
void Setting(std::string& Out, std::string_view Key, std::string_view Value) {
  Out += '\t';
  Out += Key;
  // Values in one column, as the shipped configuration has them.
  for (std::size_t Width = Key.size(); Width < 24; Width += 8 - Width % 8)
    Out += '\t';
  Out += "= ";
  // Values are escaped here, so callers pass them raw; escaping them beforehand would double the
  // backslashes' work.
  Out += ConfValue(Value);
  Out += '\n';
}

} // namespace

std::string PartName(std::string_view Database, int Part) {
  return std::string(Database) + "_part" + std::to_string(Part);
}

std::string RefusedName(std::string_view Name) {
  if (Name.empty())
    return "a database needs a name";
  for (std::size_t I = 0; I < Name.size(); ++I) {
    // The character functions are undefined for negative values, which a plain char above 127 may
    // have.
    const auto C = static_cast<unsigned char>(Name[I]);
    // The position test lets "a1" through and refuses "1a".
    if (!(C == '_' || std::isalpha(C) || (I > 0 && std::isdigit(C))))
      return "a database's name is its index's: letters, digits and underscores, not a digit first";
  }
  // Both are well-formed names, but a database so called would define the template's index a
  // second time.
  if (Name == SharesTemplate || Name == CjkTemplate)
    return "the configuration keeps this name for the settings of its indexes";
  return {};
}

std::string RefusedLocale(std::string_view Locale) {
  if (Locale.empty())
    return "a database needs the locale that names its code page (ru_RU.UTF-8, en_US.CP1252)";
  // WriteSphinxConf puts the locale unquoted after "LC_ALL=" in a shell command, so blanks, quotes
  // and other shell characters must be refused here.
  for (const char C : Locale)
    if (!(std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '-' || C == '.' || C == '@'))
      return "a locale's name holds letters, digits and _ - . @ alone";
  return {};
}

std::string RefusedPath(std::string_view Path) {
  // The path stands in a comment and in a command, and a line break would end either early. Other
  // characters are left to ShellWord and ConfValue.
  if (Path.find_first_of("\n\r") != std::string_view::npos)
    return "a path of a Sphinx configuration is one line";
  return {};
}

std::string ShellWord(std::string_view Text) {
  // Empty text is not plain: it has to become '', or the word would vanish from the command.
  bool Plain = !Text.empty();
  for (const char C : Text)
    Plain = Plain && (std::isalnum(static_cast<unsigned char>(C)) ||
                      std::string_view("/._-+,:@%").find(C) != std::string_view::npos);
  if (Plain)
    return std::string(Text);
  std::string Out = "'";
  for (const char C : Text) {
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    if (C == '\'')
      Out += "'\\''";
    else
      Out += C;
  }
  return Out + "'";
}

std::string ConfValue(std::string_view Text) {
  std::string Out;
  for (const char C : Text) {
    if (C == '#')
      Out += '\\';
    Out += C;
  }
  return Out;
}

TPartRange PartRange(std::int64_t Records, int Parts, int Part) {
  // A part ends by the same formula by which the next begins, so there is neither gap nor overlap:
  // 10 records in 3 parts start at 0, 3 and 6 and count 3, 3 and 4. Parts must not be 0. With more
  // parts than records some are empty.
  const std::int64_t First = Records * (Part - 1) / Parts;
  return {First, Part == Parts ? Records - First : Records * Part / Parts - First};
}

// The text is built from top to bottom: the two templates, the sources and indexes that inherit
// from them, then the sections of indexer and searchd.
std::string WriteSphinxConf(const TConfSpec& Spec) {
  // GCOVR_EXCL_BR_START: an absolute folder is never empty
  const std::string Folder =
      Spec.DataFolder.empty() || Spec.DataFolder.back() == '/' ? Spec.DataFolder : Spec.DataFolder + "/";
  // GCOVR_EXCL_BR_STOP
  std::string Out;
  // The command goes into a comment as it is, so it must be one line; after a line break the rest
  // would be read as configuration.
  Out += "#\n# Sphinx 2.2 configuration of share databases, written by tolvane-search:\n#   " + Spec.Command + "\n";
  Out += "# Build its indexes with \"tolvane-search index --config FILE\", and serve them with \"searchd --config "
         "FILE\"\n# and \"tolvane-search serve --config FILE\". Write it again with the same command when the "
         "databases\n# change in number or place; a database that grows is indexed whole as it is.\n#\n\n";

  Out += "# The settings of every database's index (those of the indexes \"shares\" and \"shares_cjk\" of the\n"
         "# shipped examples/sphinx.conf, which say what each does).\n";
  Out += "index " + std::string(SharesTemplate) + "\n{\n";
  // An index of type "template" is not built or searched; it exists to be inherited from.
  Setting(Out, "type", "template");
  // These settings bypass Setting and go in unchanged, so they bring their own tabs, escapes and
  // line ends.
  Out += std::string(Shares) + "}\n\n";
  Out += "# For the scripts indexed character by character (Thai, Japanese, Chinese, Korean).\n";
  Out += "index " + std::string(CjkTemplate) + " : " + std::string(SharesTemplate) + "\n{\n";
  Out += std::string(SharesCjk) + "}\n";

  for (const TDatabaseSpec& Database : Spec.Databases) {
    const int CodePage = codepages::OfLocale(Database.Locale);
    const std::string_view Template = IndexedOneByOne(CodePage) ? CjkTemplate : SharesTemplate;
    Out += "\n# " + Database.Name + ": " + Database.Path + "\n# in code page " + std::to_string(CodePage) + " (" +
           Database.Locale + "), " + std::to_string(Database.Records) + " records when written";
    // The assignment stands directly before the converter, so in a part's pipeline tail and head
    // do not get this locale.
    const std::string Converter = "LC_ALL=" + Database.Locale + " " + ShellWord(Spec.Converter);
    // Values of 0 and below also mean a whole database, which keeps PartRange from dividing by
    // zero.
    if (Spec.Parts <= 1) {
      // The full stop ends the comment begun above, which the branch for parts carries on instead.
      Out += ".\nsource " + Database.Name + "\n{\n";
      Setting(Out, "type", "xmlpipe2");
      Setting(Out, "xmlpipe_command", Converter + " " + ShellWord(Database.Path));
      Out += "}\n\nindex " + Database.Name + " : " + std::string(Template) + "\n{\n";
      // This replaces the type "template" that the index would otherwise inherit.
      Setting(Out, "type", "plain");
      Setting(Out, "source", Database.Name);
      Setting(Out, "path", Folder + Database.Name);
      Out += "}\n";
      continue;
    }
    Out += ", in " + std::to_string(Spec.Parts) + " parts of\n# whole records, the last taking the rest.\n";
    constexpr std::int64_t Size = sizeof(ShareRecord);
    for (int Part = 1; Part <= Spec.Parts; ++Part) {
      const TPartRange Range = PartRange(Database.Records, Spec.Parts, Part);
      const std::string Name = PartName(Database.Name, Part);
      // tail counts bytes from 1, hence the + 1: a part whose First is 3 starts at byte 3 * Size +
      // 1, and the first part at +1, the whole file.
      std::string Command = "tail -c +" + std::to_string(Range.First * Size + 1) + " " + ShellWord(Database.Path);
      if (Part < Spec.Parts)
        Command += " | head -c " + std::to_string(Range.Count * Size);
      Out += "source " + Name + "\n{\n";
      Setting(Out, "type", "xmlpipe2");
      Setting(Out, "xmlpipe_command", Command + " | " + Converter + " /dev/stdin");
      Out += "}\n\nindex " + Name + " : " + std::string(Template) + "\n{\n";
      Setting(Out, "type", "plain");
      Setting(Out, "source", Name);
      Setting(Out, "path", Folder + Name);
      // All parts of a database name the same file, so a word weighs the same in whichever part it
      // is found.
      Setting(Out, "global_idf", Folder + Database.Name + ".idf");
      // The blank line separates parts; after the last one the text that follows brings its own.
      Out += "}\n" + std::string(Part < Spec.Parts ? "\n" : "");
    }
  }

  Out += "\nindexer\n{\n";
  Setting(Out, "mem_limit", "128M");
  Out += "}\n\nsearchd\n{\n";
  Out += "\t# SphinxQL (the MySQL protocol), which tolvane-search speaks: keep it on loopback or a private network.\n";
  Setting(Out, "listen", Spec.Listen + ":mysql41");
  Setting(Out, "log", Folder + "searchd.log");
  Setting(Out, "query_log", Folder + "query.log");
  Setting(Out, "pid_file", Folder + "searchd.pid");
  // This setting takes a folder, not a file, so the name goes in without the added slash.
  Setting(Out, "binlog_path", Spec.DataFolder);
  Out += "}\n";
  return Out;
}

} // namespace tolvane::search
