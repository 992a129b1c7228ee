// Markup.cpp - escaping by the place a text goes.
#include "search/Markup.h"

#include "search/Utf8Text.h"

#include <cstdio>

namespace tolvane::search {

namespace {

// The C0 controls, then DEL and the C1 controls, 0x7F to 0x9F; 0xA0, the no-break space, is not
// among them.
bool IsControl(char32_t C) { return C < 0x20 || (C >= 0x7F && C < 0xA0); }
// The Unicode embeddings, overrides and isolates, which can make a name read in another order than
// it is stored, such as an extension shown reversed.
bool TurnsDirection(char32_t C) { return (C >= 0x202A && C <= 0x202E) || (C >= 0x2066 && C <= 0x2069); }

void AppendHtml(char32_t C, std::string& Out) {
  switch (C) {
  case U'&': Out += "&amp;"; return;
  case U'<': Out += "&lt;"; return;
  case U'>': Out += "&gt;"; return;
  case U'"': Out += "&quot;"; return;
  case U'\'': Out += "&#39;"; return;
  default: break;
  }
  // A tab is kept; any other control, line breaks included, becomes the replacement character, so
  // that it leaves a visible trace.
  if (IsControl(C) && C != U'\t') {
    utf::AppendUtf8(utf::Replacement, Out);
  } else if (TurnsDirection(C)) {
    // The characters that come here have four hex digits, so "U+202E" and its ending zero fit
    // easily.
    char Code[16];
    std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(C));
    (Out += "<span class=\"char\">") += Code;
    Out += "</span>";
  } else {
    utf::AppendUtf8(C, Out);
  }
}

} // namespace

THtml Html(std::string_view Text) {
  std::string Out;
  for (const char32_t C : CodePoints(Text))
    AppendHtml(C, Out);
  return THtml(std::move(Out));
}

// Marked goes by code point, as Text does; positions past its end count as unmarked. "abcd" with
// only the second and third marked gives a<mark>bc</mark>d.
THtml HtmlMarked(std::u32string_view Text, const std::vector<bool>& Marked) {
  std::string Out;
  bool Open = false;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const bool Mark = I < Marked.size() && Marked[I];
    // A tag is written only where the state changes, so neighbouring marked characters share one
    // element.
    if (Mark != Open)
      Out += Mark ? "<mark>" : "</mark>";
    Open = Mark;
    AppendHtml(Text[I], Out);
  }
  if (Open)
    Out += "</mark>";
  return THtml(std::move(Out));
}

// Works on bytes, so a character outside ASCII becomes several escapes: "é" gives %C3%A9, and a
// space %20.
std::string UrlComponent(std::string_view Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char Char : Text) {
    const auto Byte = static_cast<unsigned char>(Char);
    if ((Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') || (Byte >= '0' && Byte <= '9') || Byte == '-' ||
        Byte == '.' || Byte == '_' || Byte == '~') {
      Out += Char;
    } else {
      Out += '%';
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 0xF];
    }
  }
  return Out;
}

namespace {

// Escaped decides by byte, taken as unsigned so that bytes from 0x80 do not turn negative in the
// comparison or the table index.
template <typename TEscaped> std::string LogText(std::string_view Text, TEscaped Escaped) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char Char : Text) {
    const auto Byte = static_cast<unsigned char>(Char);
    if (Escaped(Byte)) {
      Out += '%';
      Out += Hex[Byte >> 4];
      Out += Hex[Byte & 0xF];
    } else {
      Out += Char;
    }
  }
  return Out;
}

} // namespace

// Spaces and quotes are escaped too, so the target stays one word within a log line.
std::string LogTarget(std::string_view Target) {
  return LogText(Target, [](unsigned char Byte) { return Byte <= 0x20 || Byte >= 0x7F || Byte == '"'; });
}

// Spaces and UTF-8 text stay readable; a line feed becomes %0A, which keeps a message on one line.
std::string LogMessage(std::string_view Message) {
  return LogText(Message, [](unsigned char Byte) { return Byte < 0x20 || Byte == 0x7F; });
}

// Returns the text with its quotes around it. Control characters are dropped; quotes and
// backslashes get a backslash, so it's becomes 'it\'s'.
std::string SqlString(std::string_view Text) {
  std::string Out = "'";
  for (const char Char : Text) {
    const auto Byte = static_cast<unsigned char>(Char);
    if (Byte < 0x20 || Byte == 0x7F)
      continue;
    if (Char == '\'' || Char == '\\')
      Out += '\\';
    Out += Char;
  }
  return Out += '\'';
}

std::string MagnetLink(std::string_view HashText, std::string_view Name) {
  // A Tiger hash has 192 bits, and base32 carries 5 in each character, which takes 39. Any other
  // length, or a character outside A-Z and 2-7, gives an empty link.
  if (HashText.size() != 39)
    return {};
  std::string Hash;
  for (const char Char : HashText) {
    const char Upper = Char >= 'a' && Char <= 'z' ? static_cast<char>(Char - 'a' + 'A') : Char;
    if (!((Upper >= 'A' && Upper <= 'Z') || (Upper >= '2' && Upper <= '7')))
      return {};
    Hash += Upper;
  }
  // A client saves the file under the name the link gives: the file's own, without the folders it is in.
  const std::size_t Slash = Name.find_last_of('\\');
  const std::string_view File = Slash == std::string_view::npos ? Name : Name.substr(Slash + 1);
  // A name that ends in a backslash leaves no file name, and the link then goes without dn.
  return "magnet:?xt=urn:tree:tiger:" + Hash + (File.empty() ? "" : "&dn=" + UrlComponent(File));
}

} // namespace tolvane::search
