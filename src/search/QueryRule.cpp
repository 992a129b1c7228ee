// QueryRule.cpp - typed text to the query of an index.
#include "search/QueryRule.h"

#include "search/Utf8Text.h"

#include <vector>

namespace tolvane::search {

std::string_view FieldName(TField Field) {
  // In the order of TField.
  static constexpr std::string_view Names[] = {"", "fname", "nic", "ext", "tth"};
  return Names[static_cast<int>(Field)];
}

std::optional<TField> FieldOfParameter(std::string_view Parameter) {
  for (const auto& [Name, Field] : {std::pair{"any", TField::Any},
                                    {"name", TField::Name},
                                    {"nick", TField::Nick},
                                    {"ext", TField::Ext},
                                    {"tth", TField::Tth}})
    if (Parameter == Name)
      return Field;
  return std::nullopt;
}

namespace {

// A word as it is sent: its characters, and how many of them are letters; or a character indexed one by one.
struct TWord {
  std::u32string Text;
  int Letters = 0;
  bool Single = false;
};

// What the query is made of: words, and phrases of words.
struct TUnit {
  std::vector<TWord> Words;
  bool Phrase = false;
};

// Characters that the extended query syntax reads as operators where they stand in a word: sent after a
// backslash, should an index's charset_table make one of them a letter.
bool IsSyntax(char32_t C) {
  return C < 0x80 && std::u32string_view(U"!\"$&'()*-/<=>@\\^|~:").find(C) != std::u32string_view::npos;
}

void AppendWord(const TWord& Word, std::string& Out) {
  for (const char32_t C : Word.Text) {
    if (IsSyntax(C))
      Out += '\\';
    utf::AppendUtf8(C, Out);
  }
}

} // namespace

TQuery TQueryRule::Make(std::string_view Typed, TField Field) const {
  TQuery Query;
  const std::u32string Text = CodePoints(Typed);
  if (Text.size() > MaxCharacters) {
    Query.Status = TQuery::TStatus::TooLong;
    return Query;
  }

  // Quotes pair from the left; the last of an odd number stands alone and is a blank.
  std::size_t Quotes = 0;
  for (const char32_t C : Text)
    Quotes += C == U'"';
  const std::size_t Paired = Quotes - Quotes % 2;

  std::vector<TUnit> Units;
  TUnit Current;
  TWord Word;
  const auto EndWord = [&] {
    if (!Word.Text.empty())
      Current.Words.push_back(std::move(Word));
    Word = TWord{};
  };
  const auto EndUnit = [&](bool NextIsPhrase) {
    EndWord();
    if (Current.Phrase) {
      if (!Current.Words.empty())
        Units.push_back(std::move(Current));
    } else {
      // Outside a phrase each word is a unit of its own.
      for (TWord& Each : Current.Words)
        Units.push_back(TUnit{{std::move(Each)}, false});
    }
    Current = TUnit{};
    Current.Phrase = NextIsPhrase;
  };

  std::size_t QuotesSeen = 0;
  for (const char32_t C : Text) {
    if (C == U'"' && QuotesSeen < Paired) {
      ++QuotesSeen;
      EndUnit(QuotesSeen % 2 == 1);
      continue;
    }
    const TCharClass Class = FCharacters.Of(C);
    // Sent as the index folds it, where the fold is one the index keeps as it is; as typed otherwise.
    const TCharClass Folded = FCharacters.Of(Class.Fold);
    const char32_t Sent = Folded.Kind == Class.Kind && Folded.Fold == Class.Fold ? Class.Fold : C;
    switch (Class.Kind) {
    case TCharKind::Letter:
      Word.Text += Sent;
      ++Word.Letters;
      break;
    case TCharKind::Ignored: break; // dropped: the word runs on
    case TCharKind::Single:
      EndWord();
      Word.Text = Sent;
      Word.Single = true;
      EndWord();
      break;
    case TCharKind::Separator:
    default: EndWord(); break;
    }
  }
  EndUnit(false);
  if (Units.empty())
    return Query;
  Query.Status = TQuery::TStatus::Words;

  if (Field != TField::Any)
    (Query.Match += '@') += FieldName(Field);
  for (const TUnit& Unit : Units) {
    for (std::string* Out : {&Query.Match, &Query.Marking})
      if (!Out->empty())
        *Out += ' ';
    if (Unit.Phrase) {
      for (std::string* Out : {&Query.Match, &Query.Marking}) {
        *Out += '"';
        for (std::size_t I = 0; I < Unit.Words.size(); ++I) {
          if (I > 0)
            *Out += ' ';
          AppendWord(Unit.Words[I], *Out);
        }
        *Out += '"';
      }
      for (const TWord& InPhrase : Unit.Words)
        Query.Terms.push_back({InPhrase.Text, TTerm::TFinds::Same});
      continue;
    }
    const TWord& Each = Unit.Words.front();
    std::string Plain;
    AppendWord(Each, Plain);
    // A character indexed one by one is a word of its own, looked up as it is in every index.
    const TExpansion Expansion = Each.Single ? TExpansion::None : FSettings.Expansion;
    const bool Longer = Expansion != TExpansion::None && Each.Letters >= FSettings.MinLetters;
    if (Expansion == TExpansion::ByIndex && !Longer)
      Query.Match += "*" + Plain;
    else if (Expansion == TExpansion::ByQuery && Longer)
      Query.Match += "(" + Plain + " | " + Plain + "*)";
    else
      Query.Match += Plain;
    const bool Parts = Expansion == TExpansion::Infix;
    Query.Marking += Longer ? (Parts ? "*" : "") + Plain + "*" : Plain;
    Query.Terms.push_back(
        {Each.Text, Longer ? (Parts ? TTerm::TFinds::Part : TTerm::TFinds::Starts) : TTerm::TFinds::Same});
  }
  return Query;
}

std::string TQueryRule::Mark(std::string_view Text, const TQuery& Query, char Open, char Close) const {
  const std::u32string Characters = CodePoints(Text);
  // The words of the text: where each starts and ends, and its letters folded.
  struct TSpan {
    std::size_t First, Last;
    std::u32string Word;
  };
  std::vector<TSpan> Spans;
  bool InWord = false;
  for (std::size_t I = 0; I < Characters.size(); ++I) {
    const TCharClass Class = FCharacters.Of(Characters[I]);
    switch (Class.Kind) {
    case TCharKind::Letter:
      if (!InWord)
        Spans.push_back({I, I, {}});
      Spans.back().Word += Class.Fold;
      Spans.back().Last = I;
      InWord = true;
      break;
    case TCharKind::Ignored: break; // inside a word, or between words
    case TCharKind::Single:
      Spans.push_back({I, I, std::u32string(1, Class.Fold)});
      InWord = false;
      break;
    case TCharKind::Separator:
    default: InWord = false; break;
    }
  }
  const auto Found = [&Query](const std::u32string& Word) {
    for (const TTerm& Term : Query.Terms) {
      const bool Finds = Term.Finds == TTerm::TFinds::Same     ? Word == Term.Word
                         : Term.Finds == TTerm::TFinds::Starts ? Word.compare(0, Term.Word.size(), Term.Word) == 0
                                                               : Word.find(Term.Word) != std::u32string::npos;
      if (Finds)
        return true;
    }
    return false;
  };
  std::u32string Marked;
  std::size_t At = 0;
  for (const TSpan& Span : Spans) {
    if (!Found(Span.Word))
      continue;
    Marked.append(Characters, At, Span.First - At);
    Marked += static_cast<unsigned char>(Open);
    Marked.append(Characters, Span.First, Span.Last + 1 - Span.First);
    Marked += static_cast<unsigned char>(Close);
    At = Span.Last + 1;
  }
  Marked.append(Characters, At);
  return Utf8(Marked);
}

} // namespace tolvane::search
