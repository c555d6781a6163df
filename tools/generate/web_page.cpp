// The web page's texts and the pages as HTML, from show.txt and pages/.
#include "tools/generate/web_page.h"

#include "scene/scene_table.h"
#include "show/menu.h"
#include "show/outro.h"
#include "tools/generate/text_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Builds the JSON the web page reads: the invitation's texts from show.txt, each menu entry with
// its pages turned into HTML, the credits, the page colours and the preview details. Each text
// becomes HTML through LinkedHtml, which splits it at spaces, escapes each word and wraps the
// words AddressLink accepts in links. PageBlocksHtml gathers runs of bullets or terms into one
// list. Every string passes through JsonString, because the JSON is assembled by hand.
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHostChar(char c) { return IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A host name of two parts or more, the last of letters only, two or more of them.
bool IsHostName(std::string_view host) {
    // Rejects empty labels: a leading or trailing dot, or two dots in a row.
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
        return false;
    for (char c : host)
        if (!IsHostChar(c)) return false;
    const size_t dot = host.rfind('.');
    // The last label must have at least two characters, so "a.b1" and "localhost" both fail.
    if (dot == std::string_view::npos || host.size() - dot - 1 < 2) return false;
    for (char c : host.substr(dot + 1))
        if (!IsAsciiAlpha(c)) return false;
    return true;
}

// Bytes at or above 0x20, including UTF-8 sequences, pass through unchanged.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string ColourCode(Rgb colour) {
    // Clamps to 0..1, then rounds: 0.5 gives lround(127.5) = 128.
    auto byte = [](float value) { return static_cast<unsigned>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); };
    char code[8];
    std::snprintf(code, sizeof code, "#%02x%02x%02x", byte(colour.r), byte(colour.g), byte(colour.b));
    return code;
}

std::string Heading(int level, std::string_view text) {
    const std::string tag = "h" + std::to_string(level);
    // The heading text is escaped and linked like any paragraph.
    return "<" + tag + ">" + LinkedHtml(text) + "</" + tag + ">\n";
}

}  // namespace

// Also escapes double quotes, so the result can stand inside href="...".
std::string EscapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Returns empty when the word is not linkable. A mail address needs a user part of letters,
// digits, '-', '.', '_' or '+' and a valid host name.
std::string AddressLink(std::string_view word) {
    word = AddressPart(word);
    if (!IsAddress(word)) return {};
    if (const size_t at = word.find('@'); at != std::string_view::npos) {
        const std::string_view user = word.substr(0, at);
        if (user.empty() || !IsHostName(word.substr(at + 1))) return {};
        for (char c : user)
            if (!IsHostChar(c) && c != '_' && c != '+') return {};
        return "mailto:" + std::string(word);
    }
    std::string_view rest = word;
    for (std::string_view scheme : {"https://", "http://"})
        if (rest.substr(0, scheme.size()) == scheme) rest.remove_prefix(scheme.size());
    const size_t slash = rest.find('/');
    // The host is everything before the first slash, or the whole rest when there is none.
    if (!IsHostName(rest.substr(0, slash))) return {};
    // A page written with its scheme is linked as written; every other one over https.
    return rest.size() == word.size() ? "https://" + std::string(word) : std::string(word);
}

std::string LinkedHtml(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        // Splits at single spaces, so a run of spaces gives empty words. Each keeps its space and
        // the spacing survives.
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        const std::string link = AddressLink(word);
        if (link.empty()) {
            out += EscapeHtml(word);
        } else {
            const std::string_view address = AddressPart(word);
            // Only the address part becomes the link's text; whatever follows it in the word is
            // escaped after </a>.
            out += "<a href=\"" + EscapeHtml(link) + "\">" + EscapeHtml(address) + "</a>" +
                   EscapeHtml(word.substr(address.size()));
        }
        // Adds no space after the last word.
        if (end < text.size()) out += ' ';
        at = end + 1;
    }
    return out;
}

std::string PageBlocksHtml(const std::vector<PageBlock>& blocks, int headingLevel) {
    std::string out;
    const char* open = nullptr;   // the list being written: "ul" or "dl"
    // open names the list still being written, so a run of bullets or terms shares one list and
    // any other block closes it.
    auto closeList = [&] {
        if (open) out += std::string("</") + open + ">\n";
        open = nullptr;
    };
    auto openList = [&](const char* tag) {
        // A second item of the same kind continues the open list; a different kind closes it
        // first.
        if (open && std::string_view(open) == tag) return;
        closeList();
        out += std::string("<") + tag + ">\n";
        open = tag;
    };
    for (const PageBlock& block : blocks) {
        switch (block.kind) {
        case PageBlockKind::HEADING:
            closeList();
            out += Heading(headingLevel, block.text);
            break;
        case PageBlockKind::SUBHEADING:
            closeList();
            out += Heading(headingLevel + 1, block.text);
            break;
        case PageBlockKind::PARAGRAPH:
            closeList();
            out += "<p>" + LinkedHtml(block.text) + "</p>\n";
            break;
        case PageBlockKind::BULLET:
            openList("ul");
            out += "<li>" + LinkedHtml(block.text) + "</li>\n";
            break;
        case PageBlockKind::TERM:
            openList("dl");
            // Each term and its value are wrapped in a div inside the dl, one pair per block.
            out += "<div><dt>" + LinkedHtml(block.text) + "</dt><dd>" + LinkedHtml(block.value) + "</dd></div>\n";
            break;
        // A gap writes nothing but ends a list, so the bullets on either side of it form two
        // lists.
        case PageBlockKind::GAP:
            closeList();
            break;
        }
    }
    closeList();
    return out;
}

std::string WebPageId(int32_t entry, int32_t page) {
    // Page numbers in the id start at 1: page 0 of an entry gives "<pageFiles>-1".
    return std::string(MENU_ENTRIES[entry].pageFiles) + "-" + std::to_string(page + 1);
}

std::string WebPageJson(const PictureSources& sources, int32_t previewMs) {
    auto text = [&](const std::string& key) { return Text(sources.texts, key); };
    const std::string name = text("party.name"), year = text("party.year"), group = text("party.group");
    std::string description = text("page.description");
    // Without a description of its own, one is built from the group, name, year, dates and place.
    if (description.empty())
        description = group + " invites you to " + name + " " + year + ": " + text("party.dates") + ", " +
                      text("party.place") + ".";
    std::string firstHeading;
    std::string entries;
    for (int32_t e = 0; e < static_cast<int32_t>(MENU_ENTRIES.size()); ++e) {
        const MenuEntry& entry = MENU_ENTRIES[e];
        std::string pages;
        for (int32_t p = 0; p <= entry.lastPage; ++p) {
            // The entry's text pages lie consecutively from firstTextPage.
            const std::vector<PageBlock> blocks = ParsePage(sources.pages[entry.firstTextPage + p]);
            std::string heading;
            for (const PageBlock& block : blocks)
                if (heading.empty() && block.kind == PageBlockKind::HEADING) heading = block.text;
            // The very first page's heading completes the preview's alternative text.
            if (e == 0 && p == 0) firstHeading = heading;
            // Adds a comma and a newline before every page after the first.
            pages += std::string(p == 0 ? "" : ",\n") + "    {\"id\": " + JsonString(WebPageId(e, p)) +
                     ", \"heading\": " + JsonString(heading) +
                     ", \"html\": " + JsonString(PageBlocksHtml(blocks, 3)) + "}";
        }
        entries += std::string(e == 0 ? "" : ",\n") + "  {\"key\": " + JsonString(entry.pageFiles) +
                   ", \"title\": " + JsonString(text("title." + std::to_string(e))) +
                   ", \"label\": " + JsonString(text("menu." + std::to_string(entry.position))) +
                   ", \"pages\": [\n" + pages + "]}";
    }
    std::string makers;
    // One maker for each credit stage of the outro.
    for (int32_t c = 0; c < OUTRO_CREDIT_STAGES; ++c) {
        const std::string credit = "credit." + std::to_string(c);
        makers += std::string(c == 0 ? "" : ", ") + "{\"role\": " + JsonString(text(credit + ".role")) +
                  ", \"name\": " + JsonString(text(credit + ".name")) + "}";
    }
    const std::string web = text("party.web");
    const std::string previewAlt = name + " " + year + ": " + text("title.0") +
                                   (firstHeading.empty() ? "" : ", " + firstHeading);
    std::string out = "{\n";
    out += "\"language\": " + JsonString(text("page.language")) + ",\n";
    out += "\"title\": " + JsonString(name + " " + year + " · " + group) + ",\n";
    out += "\"description\": " + JsonString(description) + ",\n";
    out += "\"name\": " + JsonString(name) + ",\n\"year\": " + JsonString(year) + ",\n";
    out += "\"group\": " + JsonString(group) + ",\n\"dates\": " + JsonString(text("party.dates")) + ",\n";
    out += "\"place\": " + JsonString(text("party.place")) + ",\n";
    // webLink is empty when the web text cannot be linked.
    out += "\"web\": " + JsonString(web) + ",\n\"webLink\": " + JsonString(AddressLink(web)) + ",\n";
    out += "\"makers\": [" + makers + "],\n";
    out += "\"colours\": {\"heading\": " + JsonString(ColourCode(PageInk(LineRole::HEADING))) +
           ", \"subheading\": " + JsonString(ColourCode(PageInk(LineRole::SUBHEADING))) +
           ", \"term\": " + JsonString(ColourCode(PageInk(LineRole::TERM))) +
           ", \"body\": " + JsonString(ColourCode(PageInk(LineRole::BODY))) +
           ", \"footer\": " + JsonString(ColourCode(FOOTER_INK)) + "},\n";
    out += "\"previewMs\": " + std::to_string(previewMs) + ",\n";
    out += "\"settleMs\": " + std::to_string(PREVIEW_SETTLE_MS) + ",\n";
    out += "\"logoPicture\": " +
           JsonString(SceneFileName(FindScenePicture(SceneNumber(SceneRole::LOGO_CLOCK))->path)) + ",\n";
    out += "\"previewAlt\": " + JsonString(previewAlt) + ",\n";
    out += "\"entries\": [\n" + entries + "\n]\n}\n";
    return out;
}
