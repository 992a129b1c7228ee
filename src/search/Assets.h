// Assets.h - the search page's style and script, served from the program itself (no file to install or lose).
//
// The script only adds search as one types: the page works without it. It asks the server for the page of
// what is typed and puts that page's results in place of the shown ones; it writes no text into the page
// itself.
#pragma once

#include <string_view>

namespace tolvane::search::assets {

inline constexpr std::string_view Style = R"css(:root { color-scheme: light dark; --muted: #666; --mark: #fde68a;
  --line: #ddd; }
@media (prefers-color-scheme: dark) { :root { --muted: #aaa; --mark: #7c5e10; --line: #444; } }
body { font-family: system-ui, sans-serif; max-width: 60rem; margin: 0 auto; padding: 1rem; line-height: 1.4; }
h1 { font-size: 1.3rem; margin: 0 0 0.6rem; }
h1 a { color: inherit; text-decoration: none; }
header { border-bottom: 1px solid var(--line); padding-bottom: 0.9rem; }
form.search { display: flex; flex-wrap: wrap; gap: 0.4rem; }
form.search input[type=search] { flex: 1 1 20rem; font-size: 1.05rem; padding: 0.35rem 0.5rem; }
form.search select, form.search button { font-size: 1rem; padding: 0.3rem 0.5rem; }
main { margin-top: 1rem; }
.summary { color: var(--muted); }
.error, .stale { border-left: 4px solid #c0392b; padding: 0.2rem 0.6rem; }
.stale { border-color: #d68910; }
ol.results { padding-left: 2.2rem; }
ol.results > li { margin-bottom: 0.8rem; }
.name { font-weight: 600; overflow-wrap: anywhere; }
.name.gone { font-weight: normal; font-style: italic; color: var(--muted); }
mark { background: var(--mark); color: inherit; padding: 0 0.1rem; }
.about { font-size: 0.92rem; color: var(--muted); overflow-wrap: anywhere; }
.ext { text-transform: uppercase; font-size: 0.72rem; letter-spacing: 0.04em; border: 1px solid var(--muted);
  border-radius: 3px; padding: 0 0.25rem; }
.nick { color: inherit; }
code.tth { font-size: 0.85rem; }
.char { font-size: 0.75rem; border: 1px solid var(--muted); border-radius: 3px; padding: 0 0.15rem; }
ul.also { font-size: 0.9rem; margin: 0.2rem 0 0; padding-left: 1.2rem; }
ul.also .name { font-weight: normal; }
nav.pages { margin: 1rem 0; }
nav.pages a { padding: 0 0.5rem; }
)css";

inline constexpr std::string_view Script = R"js("use strict";
// Search as one types: the page of what is typed, its results put in place of those shown.
(function () {
  const form = document.querySelector("form.search");
  const results = document.getElementById("results");
  if (!form || !results || !window.fetch || !window.DOMParser) return;
  let timer = 0, asked = 0;
  function search() {
    const query = new URLSearchParams(new FormData(form)).toString();
    const url = "./?" + query;
    const mine = ++asked;
    fetch(url, { headers: { "Accept": "text/html" } })
      .then(function (response) { return response.text(); })
      .then(function (text) {
        if (mine !== asked) return;
        const page = new DOMParser().parseFromString(text, "text/html");
        const shown = page.getElementById("results");
        if (!shown) return;
        results.replaceChildren(...Array.from(shown.childNodes, function (node) {
          return document.importNode(node, true);
        }));
        history.replaceState(null, "", url);
      })
      .catch(function () {});
  }
  form.addEventListener("input", function () {
    clearTimeout(timer);
    timer = setTimeout(search, 300);
  });
})();
)js";

} // namespace tolvane::search::assets
