// Reading assets/show.txt.
#include "tools/generate/show_texts.h"

#include "show/menu.h"
#include "show/outro.h"
#include "tools/common/source_text.h"

// Only the first line without '=' is reported, and only while `error` is still empty; parsing goes
// on past it, so the good lines still count. The split is at the first '=', so "a = b = c" gives
// key "a" and value "b = c".
ShowTexts ParseShowTexts(std::string_view text, std::string& error, std::map<std::string, int>* lines) {
    ShowTexts texts;
    int lineNumber = 0;
    while (!text.empty()) {
        std::string_view line = Trim(TakeLine(text, lineNumber));
        if (line.empty() || line.front() == '#') continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            if (error.empty()) error = "line " + std::to_string(lineNumber) + ": expected key = value";
            continue;
        }
        std::string key(Trim(line.substr(0, equals)));
        texts[key] = std::string(Trim(line.substr(equals + 1)));
        if (lines) (*lines)[key] = lineNumber;
    }
    return texts;
}

// For example, two credit stages give credit.0.role, credit.0.name, credit.1.role and
// credit.1.name, before outro.blink.
std::vector<std::string> RequiredShowKeys() {
    std::vector<std::string> keys = {"party.name", "party.year", "party.web", "party.footer", "intro.top",
                                     "intro.bottom"};
    for (int32_t p = 0; p < MENU_POSITIONS; ++p) keys.push_back("menu." + std::to_string(p));
    for (size_t e = 0; e < MENU_ENTRIES.size(); ++e) keys.push_back("title." + std::to_string(e));
    for (int32_t c = 0; c < OUTRO_CREDIT_STAGES; ++c) {
        keys.push_back("credit." + std::to_string(c) + ".role");
        keys.push_back("credit." + std::to_string(c) + ".name");
    }
    keys.push_back("outro.blink");
    return keys;
}


std::string Text(const ShowTexts& texts, const std::string& key) {
    // find, not operator[], so a missing key reads as empty and is never added to the const map.
    auto it = texts.find(key);
    return it == texts.end() ? std::string() : it->second;
}

