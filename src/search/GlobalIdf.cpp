// GlobalIdf.cpp - the words, the starts of words and the short words of the parts' dictionaries, summed over the
// parts.
#include "search/GlobalIdf.h"

#include <charconv>
#include <cstring>
#include <queue>
#include <stdexcept>

namespace tolvane::search {
namespace {

bool Digits(std::string_view Text) {
  if (Text.empty())
    return false;
  for (const char C : Text)
    if (C < '0' || C > '9')
      return false;
  return true;
}

bool Continuation(char Byte) { return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80; }

// The parts in which a word or a start is found: the first, and whether there are more.
struct TParts {
  int First = -1;
  bool Several = false;
  void Add(int Part) {
    if (First < 0)
      First = Part;
    else if (Part != First)
      Several = true;
  }
  void Add(const TParts& Other) {
    Add(Other.First);
    Several = Several || Other.Several;
  }
};

// One part's dump, read a word at a time; its words must come in the dictionary's order.
class TDump {
public:
  TDump(std::istream& In, int Part) : FIn(In), FPart(Part) {}
  int Part() const { return FPart; }
  const TDictWord& Word() const { return FWord; }
  // The documents of its part, from the line that says them, which comes before the words.
  std::optional<std::int64_t> Documents() const { return FDocuments; }
  // The next word; false at the end.
  bool Next() {
    static constexpr std::string_view Total = "total-documents: ";
    std::string Line;
    while (std::getline(FIn, Line)) {
      std::optional<TDictWord> Word = DictLine(Line);
      if (!Word) {
        std::int64_t Count = 0;
        if (!FRead && Line.compare(0, Total.size(), Total) == 0 &&
            std::from_chars(Line.data() + Total.size(), Line.data() + Line.size(), Count).ec == std::errc())
          FDocuments = Count;
        continue;
      }
      if (FRead && Word->Word <= FWord.Word)
        throw std::runtime_error("the dictionary of part " + std::to_string(FPart + 1) + " is not in order at \"" +
                                 Word->Word + "\"");
      FWord = std::move(*Word);
      FRead = true;
      return true;
    }
    if (FIn.bad())
      throw std::runtime_error("the dictionary of part " + std::to_string(FPart + 1) + " cannot be read");
    return false;
  }

private:
  std::istream& FIn;
  int FPart;
  TDictWord FWord;
  bool FRead = false;
  std::optional<std::int64_t> FDocuments;
};

// A start of the words read last, open until a word comes that it does not start.
struct TStart {
  std::size_t Length = 0;
  std::int64_t Docs = 0;
  TParts Parts;
};

void Line(std::ostream& Out, std::string_view Term, std::int64_t Docs, TDictionaryCounts& Counts) {
  Out << Term << ',' << Docs << ",0,0\n";
  ++Counts.Lines;
}

} // namespace

std::optional<TDictWord> DictLine(const std::string& Line) {
  // keyword,docs,hits,offset: a keyword holds no comma, so the last three commas end it
  std::string_view Text(Line);
  if (!Text.empty() && Text.back() == '\r')
    Text.remove_suffix(1);
  std::size_t Commas[3];
  std::size_t At = Text.size();
  for (int K = 2; K >= 0; --K) {
    At = At == 0 ? std::string_view::npos : Text.rfind(',', At - 1);
    if (At == std::string_view::npos || At == 0)
      return std::nullopt;
    Commas[K] = At;
  }
  const std::string_view Keyword = Text.substr(0, Commas[0]);
  const std::string_view Docs = Text.substr(Commas[0] + 1, Commas[1] - Commas[0] - 1);
  if (Keyword.find(',') != std::string_view::npos || !Digits(Docs) ||
      !Digits(Text.substr(Commas[1] + 1, Commas[2] - Commas[1] - 1)) || !Digits(Text.substr(Commas[2] + 1)))
    return std::nullopt;
  TDictWord Word{std::string(Keyword), 0};
  const auto [End, Error] = std::from_chars(Docs.data(), Docs.data() + Docs.size(), Word.Docs);
  if (Error != std::errc() || Word.Docs == 0)
    return std::nullopt;
  return Word;
}

TDictionaryCounts WriteSharedDictionary(const std::vector<std::istream*>& Parts, std::ostream& Out,
                                        const std::optional<TTermSettings>& Terms) {
  std::vector<TDump> Dumps;
  Dumps.reserve(Parts.size());
  for (std::size_t K = 0; K < Parts.size(); ++K)
    Dumps.emplace_back(*Parts[K], static_cast<int>(K));
  // the parts' words merged in the dictionary's order: the smallest word first, then the lowest part
  const auto Later = [&](int A, int B) {
    const int Order = Dumps[A].Word().Word.compare(Dumps[B].Word().Word);
    return Order != 0 ? Order > 0 : A > B;
  };
  std::priority_queue<int, std::vector<int>, decltype(Later)> Next(Later);
  TDictionaryCounts Counts;
  for (TDump& Dump : Dumps) {
    if (Dump.Next())
      Next.push(Dump.Part());
    if (!Dump.Documents())
      throw std::runtime_error("the dictionary of part " + std::to_string(Dump.Part() + 1) +
                               " does not say its documents (total-documents)");
    Counts.Documents += *Dump.Documents();
  }
  Out << "total-documents: " << Counts.Documents << "\n";

  std::vector<TStart> Open; // the starts of the last word, shortest first
  std::string Last;
  const auto CloseBeyond = [&](std::size_t Length) {
    while (!Open.empty() && Open.back().Length > Length) {
      if (Open.back().Parts.Several)
        Line(Out, Last.substr(0, Open.back().Length) + "*", Open.back().Docs, Counts);
      Open.pop_back();
    }
  };
  while (!Next.empty()) {
    // one word: its documents in every part that has it
    const std::string Word = Dumps[Next.top()].Word().Word;
    std::int64_t Docs = 0;
    TParts In;
    while (!Next.empty() && Dumps[Next.top()].Word().Word == Word) {
      TDump& Dump = Dumps[Next.top()];
      Next.pop();
      Docs += Dump.Word().Docs;
      In.Add(Dump.Part());
      if (Dump.Next())
        Next.push(Dump.Part());
    }
    ++Counts.Words;
    if (In.Several)
      Line(Out, Word, Docs, Counts);
    if (!Terms)
      continue;

    // the starts it shares with the last word stay open; the others are complete
    std::size_t Shared = 0;
    // (the word comes after the last in the dictionary's order, so it cannot be a start of it, nor end first)
    while (Shared < Word.size() && Shared < Last.size() && Word[Shared] == Last[Shared]) // GCOVR_EXCL_BR_LINE
      ++Shared;
    CloseBeyond(Shared);
    Last = Word;
    const std::size_t Least = static_cast<std::size_t>(Terms->MinPrefixBytes > 1 ? Terms->MinPrefixBytes : 1);
    for (std::size_t Length = Open.empty() ? Least : Open.back().Length + 1; Length <= Word.size(); ++Length)
      if (Length == Word.size() || !Continuation(Word[Length]))
        Open.push_back({Length, 0, {}});
    for (TStart& Start : Open) {
      Start.Docs += Docs;
      Start.Parts.Add(In);
    }

    // a word of fewer letters than the rule expands is sent as "*word", and counted as the word
    int Letters = 0;
    for (const char C : Word)
      Letters += Continuation(C) ? 0 : 1;
    if (Letters < Terms->MinLetters && In.Several)
      Line(Out, "*" + Word, Docs, Counts);
  }
  CloseBeyond(0);
  return Counts;
}

} // namespace tolvane::search
