// Pages.cpp - the search page, the JSON API and the health check.
#include "search/Pages.h"

#include "search/Assets.h"
#include "search/Utf8Text.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace tolvane::search {

// Turns a decoded request into a whole response. A request goes through Immediate first, and what
// that leaves open goes to Respond, which takes every path but /health and /api/search for the
// page. Respond has Read check the parameters into a TAsked, passes its Request to the search
// service, and renders the answer as JSON or as HTML. The HTML grows as THtml values, which
// Document joins and turns into a plain string at the very end. TSearchPages keeps nothing but its
// reference to the service, so that must outlive it; links and log come from the caller.
const std::string* THttpRequest::Parameter(std::string_view Name) const {
  for (const auto& [Key, Value] : Parameters)
    if (Key == Name)
      return &Value;
  return nullptr;
}

namespace {

// The choices of the page's field, as a request names them.
struct TFieldChoice {
  std::string_view Value, Label;
};
// Each Value must be a word FieldOfParameter knows, or choosing it would give the "There is no
// field" error. Form also compares Value with TAsked::Field to select the option.
constexpr TFieldChoice Fields[] = {
    {"any", "Anywhere"}, {"name", "Name"}, {"nick", "Nickname"}, {"ext", "Extension"}, {"tth", "Hash text"}};

// What a request asks for, read and checked; Error says why it cannot be taken.
struct TAsked {
  // The parameters as the client sent them, for the form and the page links; Request holds the
  // same choices in the form the service takes.
  std::string Query, Field = "any", Database;
  TSearchRequest Request;
  std::string Error;
};

// Stops at the first failure, in the order query, field, database, page. What was read before it
// stays in Asked, so the error page's form still shows the query typed.
TAsked Read(const THttpRequest& Http, const TSearchService& Service) {
  TAsked Asked;
  // Every name and value is checked, even of parameters nothing here reads, and before any is
  // copied: TQueryRule::Make takes valid UTF-8 only. After this error the form is empty.
  for (const auto& [Key, Value] : Http.Parameters)
    if (!IsValidUtf8(Key) || !IsValidUtf8(Value)) {
      Asked.Error = "The request is not valid UTF-8.";
      return Asked;
    }
  if (const std::string* Query = Http.Parameter("q"))
    Asked.Query = *Query;
  Asked.Request.Query = Asked.Query;
  // An empty value counts as none given, here and for db and page. The form needs this: "All
  // databases" is sent as "db=", which must not be looked up as a name.
  if (const std::string* Field = Http.Parameter("field"); Field != nullptr && !Field->empty()) {
    Asked.Field = *Field;
    const auto Found = FieldOfParameter(*Field);
    if (!Found) {
      Asked.Error = "There is no field \"" + *Field + "\": any, name, nick, ext or tth.";
      return Asked;
    }
    Asked.Request.Field = *Found;
  }
  if (const std::string* Database = Http.Parameter("db"); Database != nullptr && !Database->empty()) {
    Asked.Database = *Database;
    Asked.Request.Database = Service.DatabaseNamed(*Database);
    if (!Asked.Request.Database) {
      Asked.Error = "There is no database \"" + *Database + "\".";
      return Asked;
    }
  }
  if (const std::string* Page = Http.Parameter("page"); Page != nullptr && !Page->empty()) {
    std::size_t Number = 0;
    const auto [End, Failure] = std::from_chars(Page->data(), Page->data() + Page->size(), Number);
    // The whole text must be the number: from_chars stops at the "x" of "2x", so End falls short;
    // "-1" and "+1" do not parse; a number too large for size_t sets Failure. "0" parses, and is
    // refused by the range.
    if (Failure != std::errc() || End != Page->data() + Page->size() || Number < 1 || Number > Service.MaxPage()) {
      Asked.Error = "There is no page " + *Page + ": pages go from 1 to " + std::to_string(Service.MaxPage()) + ".";
      return Asked;
    }
    Asked.Request.Page = Number;
  }
  return Asked;
}

// Puts a comma before each three digits, from the right, so that an insertion never shifts a place
// still to come: 1234567 becomes "1234,567" at 4, then "1,234,567" at 1. At is signed because a
// number of one or two digits starts it below zero, and "123" starts it at 0, where no comma
// belongs.
std::string Grouped(std::int64_t Number) {
  std::string Digits = std::to_string(Number);
  for (std::ptrdiff_t At = static_cast<std::ptrdiff_t>(Digits.size()) - 3; At > 0; At -= 3)
    Digits.insert(static_cast<std::size_t>(At), ",");
  return Digits;
}

std::string TooLongMessage() {
  return "The query is longer than " + std::to_string(TQueryRule::MaxCharacters) + " characters: make it shorter.";
}

constexpr std::string_view NoWordMessage = "Type a word to search for.";
constexpr std::string_view DownMessage = "The search server does not answer. Try again in a moment.";
constexpr std::string_view BusyMessage = "The server is busy. Try again in a moment.";

// The dump is on one line with characters beyond ASCII left as they are. The replace handler puts
// U+FFFD for bytes that are not UTF-8; the default one would throw on them, and a single bad name
// would cost the whole answer.
THttpResponse Json(int Status, const nlohmann::json& Body) {
  THttpResponse Response;
  Response.Status = Status;
  Response.ContentType = "application/json";
  Response.Body = Body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return Response;
}

// The texts go out unescaped by HTML rules, except "marked", which is HTML already, with its
// <mark> elements. An entry of "also" carries no "tth", since GroupByHash puts a result there only
// when its hash equals the main one's.
nlohmann::json ResultJson(const TResult& Result) {
  nlohmann::json Also = nlohmann::json::array();
  for (const TResult& Other : Result.Also)
    Also.push_back({{"database", Other.Database},
                    {"record", Other.Record},
                    {"nick", Other.Share.Nick},
                    {"name", Other.Share.Name}});
  return {{"database", Result.Database},    {"record", Result.Record},
          {"gone", Result.Share.Gone},      {"name", Result.Share.Name},
          {"ext", Result.Share.Ext},        {"nick", Result.Share.Nick},
          {"tth", Result.Share.Tth},        {"magnet", Result.Magnet},
          {"marked", Result.Marked.Text()}, {"also", Also}};
}

nlohmann::json ErrorsJson(const TSearchAnswer& Answer) {
  // Begun as an array so that no errors give [] and not null.
  nlohmann::json Errors = nlohmann::json::array();
  for (const TDatabaseError& Error : Answer.Errors)
    Errors.push_back({{"database", Error.Database}, {"message", Error.Message}});
  return Errors;
}

// ---- The page ----

THtml Link(const TAsked& Asked, std::size_t Page) {
  // Relative, so the link also works where the page is served below some path. Choices left at
  // their default are omitted: "a b" in the field name, page 2, gives
  // "./?q=a%20b&field=name&page=2".
  std::string Url = "./?q=" + UrlComponent(Asked.Query);
  if (Asked.Field != "any")
    Url += "&field=" + UrlComponent(Asked.Field);
  if (!Asked.Database.empty())
    Url += "&db=" + UrlComponent(Asked.Database);
  if (Page > 1)
    Url += "&page=" + std::to_string(Page);
  // Escaped as well as percent-encoded, because it goes into a quoted href: each "&" between
  // parameters becomes a reference.
  return Html(Url);
}

// Text may hold what a user typed or a server's message, as Html escapes it here; passing text
// already escaped would show its references to the reader.
THtml Paragraph(std::string_view Class, std::string_view Text) {
  return Markup("<p class=\"") + Html(Class) + Markup("\">") + Html(Text) + Markup("</p>\n");
}

// Filled in from the request, so that the search can be changed and sent again. It has no page
// field: a new search starts without a page number.
THtml Form(const TAsked& Asked, const TSearchService& Service) {
  THtml Form = Markup("<form class=\"search\" action=\"./\" method=\"get\" role=\"search\">\n"
                      "<input type=\"search\" name=\"q\" aria-label=\"Search for\" placeholder=\"File name, "
                      "nickname, hash text\" autofocus value=\"") +
               Html(Asked.Query) + Markup("\">\n<select name=\"field\" aria-label=\"Where\">");
  // If the request named an unknown field, no option is selected and the browser shows the first,
  // "Anywhere".
  for (const TFieldChoice& Choice : Fields)
    Form += Markup("<option value=\"") + Html(Choice.Value) + Markup("\"") +
            (Choice.Value == Asked.Field ? Markup(" selected") : THtml()) + Markup(">") + Html(Choice.Label) +
            Markup("</option>");
  Form += Markup("</select>\n");
  // With a single database there is nothing to choose, so the list is left out.
  if (Service.Served().Databases.size() > 1) {
    Form += Markup("<select name=\"db\" aria-label=\"Database\"><option value=\"\">All databases</option>");
    for (const TDatabase& Database : Service.Served().Databases)
      Form += Markup("<option value=\"") + Html(Database.Name) + Markup("\"") +
              (Database.Name == Asked.Database ? Markup(" selected") : THtml()) + Markup(">") + Html(Database.Name) +
              Markup("</option>");
    Form += Markup("</select>\n");
  }
  return Form + Markup("<button type=\"submit\">Search</button>\n</form>\n");
}

THtml ResultHtml(const TResult& Result) {
  THtml Item = Markup("<li>");
  // A gone record has only its number and database to show, so its item ends here, without
  // nickname, hash or link.
  if (Result.Share.Gone)
    return Item + Markup("<div class=\"name gone\">") +
           Html("Record " + std::to_string(Result.Record) + " of " + Result.Database +
                " is no longer in its database.") +
           Markup("</div></li>\n");
  // Marked is THtml already and is joined as it is; through Html its <mark> elements would appear
  // as text.
  Item += Markup("<div class=\"name\">") + Result.Marked + Markup("</div>\n<div class=\"about\">");
  if (!Result.Share.Ext.empty())
    Item += Markup("<span class=\"ext\">") + Html(Result.Share.Ext) + Markup("</span> ");
  Item += Markup("shared by <span class=\"nick\">") + Html(Result.Share.Nick) +
          Markup("</span> <span class=\"where\">") +
          Html("(" + Result.Database + ", record " + std::to_string(Result.Record) + ")") + Markup("</span>");
  if (!Result.Share.Tth.empty())
    Item += Markup("<br><code class=\"tth\">") + Html(Result.Share.Tth) + Markup("</code>");
  if (!Result.Magnet.empty())
    Item += Markup(" <a class=\"magnet\" href=\"") + Html(Result.Magnet) + Markup("\">magnet link</a>");
  Item += Markup("</div>\n");
  if (!Result.Also.empty()) {
    Item += Markup("<ul class=\"also\">");
    for (const TResult& Other : Result.Also)
      Item += Markup("<li>also shared by <span class=\"nick\">") + Html(Other.Share.Nick) +
              Markup("</span> as <span class=\"name\">") + Html(Other.Share.Name) +
              Markup("</span> <span class=\"where\">") +
              Html("(" + Other.Database + ", record " + std::to_string(Other.Record) + ")") + Markup("</span></li>");
    Item += Markup("</ul>\n");
  }
  return Item + Markup("</li>\n");
}

THtml ResultsHtml(const TAsked& Asked, const TSearchAnswer& Answer) {
  THtml Body;
  const std::size_t Page = Asked.Request.Page;
  // Shown below Total means that not all files found can be paged through: a Total of 12345 with
  // 1000 shown reads "12,345 files found, showing the first 1,000."
  if (Answer.Total == 0)
    Body += Paragraph("summary", "No files found.");
  else
    Body +=
        Paragraph("summary", Grouped(Answer.Total) + (Answer.Total == 1 ? " file found" : " files found") +
                                 (static_cast<std::int64_t>(Answer.Shown) < Answer.Total
                                      ? ", showing the first " + Grouped(static_cast<std::int64_t>(Answer.Shown)) + "."
                                      : "."));
  for (const std::string& Name : Answer.Stale)
    Body += Paragraph("stale", "The database " + Name +
                                   " has changed since its index was built: some of its results may have moved or "
                                   "be gone until it is indexed again.");
  // A database that failed does not hide the results of the others; its error stands above them.
  for (const TDatabaseError& Error : Answer.Errors)
    Body += Paragraph("error", Error.Database + " could not be searched: " + Error.Message + ".");
  if (!Answer.Results.empty()) {
    Body += Markup("<ol class=\"results\">\n");
    for (const TResult& Result : Answer.Results)
      Body += ResultHtml(Result);
    // Files were found but none on this page, which is different from finding none, already said
    // above.
    Body += Markup("</ol>\n");
  } else if (Answer.Total > 0) {
    Body += Paragraph("summary", "This page is past the last one.");
  }
  if (Answer.Pages > 1) {
    Body += Markup("<nav class=\"pages\" aria-label=\"Pages\">");
    if (Page > 1)
      Body += Markup("<a rel=\"prev\" href=\"") + Link(Asked, Page - 1) + Markup("\">Previous</a> ");
    Body += Html("Page " + std::to_string(Page) + " of " + std::to_string(Answer.Pages));
    if (Page < Answer.Pages)
      Body += Markup(" <a rel=\"next\" href=\"") + Link(Asked, Page + 1) + Markup("\">Next</a>");
    Body += Markup("</nav>\n");
  }
  return Body;
}

// Serves errors and results alike, since title and form need only Asked. Results must be finished
// markup, as it is not escaped again.
THttpResponse Document(int Status, const TAsked& Asked, const TSearchService& Service, const THtml& Results) {
  const THtml Title = Asked.Query.empty() ? Html("Search the shares") : Html(Asked.Query + " - search the shares");
  // Style and script are linked, not written inline: the Content-Security-Policy of
  // AddCommonHeaders would make browsers ignore inline ones.
  const THtml Page = Markup("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>") +
                     Title +
                     Markup("</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n"
                            "<script src=\"search.js\" defer></script>\n</head>\n<body>\n<header>\n"
                            "<h1><a href=\"./\">Search the shares</a></h1>\n") +
                     Form(Asked, Service) + Markup("</header>\n<main id=\"results\" aria-live=\"polite\">\n") +
                     Results + Markup("</main>\n</body>\n</html>\n");
  THttpResponse Response;
  Response.Status = Status;
  Response.ContentType = "text/html; charset=utf-8";
  Response.Body = Page.Text();
  return Response;
}

// Browsers may keep the text for an hour, so a changed style or script can take that long to reach
// them.
THttpResponse Asset(std::string_view Type, std::string_view Text) {
  THttpResponse Response;
  Response.ContentType = std::string(Type);
  Response.Body = std::string(Text);
  Response.Headers.push_back({"Cache-Control", "max-age=3600"});
  return Response;
}

} // namespace

// Appends without looking for headers already there, so call it once for a response. no-referrer
// matters because the query is part of the page's URL, which browsers would otherwise be able to
// pass on when a link is followed.
void TSearchPages::AddCommonHeaders(THttpResponse& Response) {
  Response.Headers.push_back({"Content-Security-Policy", "default-src 'self'"});
  Response.Headers.push_back({"X-Content-Type-Options", "nosniff"});
  Response.Headers.push_back({"X-Frame-Options", "DENY"});
  Response.Headers.push_back({"Referrer-Policy", "no-referrer"});
}

std::optional<THttpResponse> TSearchPages::Immediate(const THttpRequest& Request) const {
  // Tested before the path, so a POST to an unknown path gets 405, not 404. HTTP requires the
  // Allow header with a 405.
  if (Request.Method != "GET" && Request.Method != "HEAD") {
    THttpResponse Response = Json(405, {{"error", "Only GET and HEAD are served."}});
    Response.Headers.push_back({"Allow", "GET, HEAD"});
    return Response;
  }
  if (Request.Path == "/style.css")
    return Asset("text/css; charset=utf-8", assets::Style);
  if (Request.Path == "/search.js")
    return Asset("text/javascript; charset=utf-8", assets::Script);
  // These are the paths Respond answers; one added there must be added here too, or it stays a
  // 404.
  if (Request.Path != "/" && Request.Path != "/api/search" && Request.Path != "/health")
    return Json(404, {{"error", "There is no such page."}});
  return std::nullopt;
}

// JSON for every path, the page's included, as no request is passed in to tell them apart.
THttpResponse TSearchPages::Busy() const { return Json(503, {{"error", std::string(BusyMessage)}}); }

THttpResponse TSearchPages::Respond(const THttpRequest& Request, TLinks& Links, std::vector<std::string>& Log) const {
  if (Request.Path == "/health") {
    const bool Healthy = FService.Healthy(Links, Log);
    return Json(Healthy ? 200 : 503, {{"searchd", Healthy ? "answers" : "does not answer"}});
  }
  const bool Api = Request.Path == "/api/search";
  const TAsked Asked = Read(Request, FService);
  // After an error Request may be only partly filled in, so it must not reach the service.
  if (!Asked.Error.empty()) {
    if (Api)
      return Json(400, {{"error", Asked.Error}});
    return Document(400, Asked, FService, Paragraph("error", Asked.Error));
  }
  // The page without a query is the form alone.
  if (!Api && Asked.Query.empty())
    return Document(200, Asked, FService, THtml());

  const TSearchAnswer Answer = FService.Search(Asked.Request, Links);
  // Taken over before the status is looked at, so that the early returns below keep the reasons
  // for a failure in the log.
  Log.insert(Log.end(), Answer.Log.begin(), Answer.Log.end());
  if (Answer.Status == TSearchAnswer::TStatus::TooLong) {
    if (Api)
      return Json(400, {{"error", TooLongMessage()}});
    return Document(400, Asked, FService, Paragraph("error", TooLongMessage()));
  }
  if (Answer.Status == TSearchAnswer::TStatus::Down) {
    if (Api)
      return Json(503, {{"error", std::string(DownMessage)}});
    return Document(503, Asked, FService, Paragraph("error", DownMessage));
  }
  // A query without a word is no error: it gets 200 and an empty result. This JSON lacks "shown",
  // "page", "pages" and "stale", so a client must not count on them.
  if (Answer.Status == TSearchAnswer::TStatus::NoWord) {
    if (Api)
      return Json(200, {{"query", Asked.Query},
                        {"total", 0},
                        {"results", nlohmann::json::array()},
                        {"errors", nlohmann::json::array()},
                        {"message", std::string(NoWordMessage)}});
    return Document(200, Asked, FService, Paragraph("summary", NoWordMessage));
  }
  // Still 200 when some databases failed; a client learns of that from "errors" alone.
  if (Api) {
    nlohmann::json Results = nlohmann::json::array();
    for (const TResult& Result : Answer.Results)
      Results.push_back(ResultJson(Result));
    return Json(200, {{"query", Asked.Query},
                      {"total", Answer.Total},
                      {"shown", Answer.Shown},
                      {"page", Asked.Request.Page},
                      {"pages", Answer.Pages},
                      {"results", Results},
                      {"errors", ErrorsJson(Answer)},
                      {"stale", Answer.Stale}});
  }
  return Document(200, Asked, FService, ResultsHtml(Asked, Answer));
}

} // namespace tolvane::search
