// The web page's words from the invitation's own texts: its head, its start screen and the
// pages as HTML, made from the same sources as the pictures (invitation-data page).
#pragma once

#include "tools/generate/pages.h"
#include "tools/generate/pictures.h"

#include <string>
#include <string_view>
#include <vector>

// Text made safe inside HTML elements and quoted attributes.
std::string EscapeHtml(std::string_view text);

// Where an address word leads ("https://x.example/a", "mailto:a@x.example"), the sentence's
// punctuation after it left out; empty for a word that is no web or mail address. Stricter than
// IsAddress (which only keeps a word whole on screen): the name's last part is two letters or more.
std::string AddressLink(std::string_view word);

// Text escaped, with each web and mail address in it a link.
std::string LinkedHtml(std::string_view text);

// A page's blocks as HTML: its headings at `headingLevel` ("#") and one below ("##"),
// paragraphs, bullets as a list, terms and values as a description list.
std::string PageBlocksHtml(const std::vector<PageBlock>& blocks, int headingLevel);

// The page's id, as the page sources are named and the page's links write it: "travel-2".
std::string WebPageId(int32_t entry, int32_t page);

// Everything the page's build takes from the texts, as one JSON object: the language, title,
// description, the party's facts and makers, the pages' colours, the moment of the preview
// picture (`previewMs` of show time: the menu settled on its first page) and its text
// alternative, the logo's picture the icons are drawn from, and each entry with its pages as HTML. The page keys must be there
// (CheckPageKeys).
std::string WebPageJson(const PictureSources& sources, int32_t previewMs);

// Show time from the menu's start until its first page is settled: the pointer has glided to
// its place and the page has faded in.
constexpr int32_t PREVIEW_SETTLE_MS = 3000;
