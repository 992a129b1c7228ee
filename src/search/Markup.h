// Markup.h - text made safe for the place it goes: HTML, a URL, a SphinxQL string. Nothing reaches a page, a
// link or a statement but through one of these.
//
// A page is built of THtml values only: text becomes THtml through Html(), which escapes it, and the server's
// own markup through Markup(), which takes string literals alone, so no user's or database's text can be
// written into a page as markup.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::search {

class THtml {
public:
  THtml() = default;
  const std::string& Text() const { return FText; }
  THtml& operator+=(const THtml& More) {
    FText += More.FText;
    return *this;
  }
  friend THtml operator+(THtml Left, const THtml& Right) { return Left += Right; }
  bool operator==(const THtml&) const = default;

private:
  explicit THtml(std::string Text) : FText(std::move(Text)) {}
  friend THtml Html(std::string_view Text);
  template <std::size_t N> friend THtml Markup(const char (&Literal)[N]);
  friend THtml HtmlMarked(std::u32string_view Text, const std::vector<bool>& Marked);
  std::string FText;
};

// UTF-8 text as HTML text, for an element's content or a quoted attribute's value: & < > " ' as references;
// control characters (which HTML does not allow) as U+FFFD; and the invisible characters that turn the
// direction of the text around it (U+202A-U+202E, U+2066-U+2069), which would make "gpj.exe" look like
// "exe.jpg", written out as their code ("U+202E"), marked as such.
THtml Html(std::string_view Text);

// The server's own markup: a string literal, never a text that was made at run time.
template <std::size_t N> THtml Markup(const char (&Literal)[N]) { return THtml(std::string(Literal, N - 1)); }

// Text as HTML with the characters whose Marked is true (one flag a character) in <mark> elements.
THtml HtmlMarked(std::u32string_view Text, const std::vector<bool>& Marked);

// UTF-8 text percent-encoded for a URL's query or a magnet link: every byte but the unreserved characters
// (A-Z a-z 0-9 - . _ ~).
std::string UrlComponent(std::string_view Text);

// The text of a SphinxQL string literal, quotes included: control characters removed (SphinxQL reads "\0" as
// "0", and a control character is no part of a word), and the quote and the backslash after a backslash.
std::string SqlString(std::string_view Text);

// Texts for the log, each on one line, some of their bytes as %XX.
// A request's target as the client sent it: control characters, blanks, quotes and bytes beyond ASCII (its own
// %XX stay as they are).
std::string LogTarget(std::string_view Target);
// A message (searchd's, UTF-8): its control characters.
std::string LogMessage(std::string_view Message);

// The magnet link of a file whose hash text is a Tiger Tree Hash (39 characters of base32, in either case),
// named by Name; empty for any other hash text.
std::string MagnetLink(std::string_view HashText, std::string_view Name);

} // namespace tolvane::search
