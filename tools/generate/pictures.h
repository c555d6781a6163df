// The pictures of the show, drawn from the texts of assets/.
#pragma once

#include "tools/generate/bmp_write.h"
#include "tools/generate/show_texts.h"
#include "tools/generate/text.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct PictureSources {
    std::string assetsDir;
    std::string showName;                 // show.txt's path, for messages
    std::string show;                     // show.txt as read, without a byte-order mark
    ShowTexts texts;
    std::map<std::string, int> keyLines;  // the line of each key in show.txt
    std::vector<std::string> pages;       // the text pages in the order of their pictures, UTF-8 markup
    std::vector<std::string> pageNames;   // where each came from, for messages
};

struct GeneratedPicture {
    int32_t number;         // texture number
    std::string fileName;   // "scr1.bmp"
    int32_t scale;          // drawn for a screen of scale x 640 by scale x 480
    BmpKind kind;
    RgbPicture picture;     // the pixels the program is meant to see
};

// The source file of a text page (entry key and page), e.g. "party-2.txt".
std::string PageSourceName(int32_t textPage);

// One picture of SCENE_PICTURES, by its number, as DrawPictures draws it (the required
// keys and the pages' count checked there first).
bool DrawPicture(const PictureSources& sources, FontLibrary& fonts, int32_t number, int32_t scale,
                 GeneratedPicture& out, std::string& error);

// Every picture of SCENE_PICTURES, in table order, at picture scale 1 to
// MAX_PICTURE_SCALE: the same pictures with `scale` times the texels each way.
// False with the reason in `error` when a text does not fit its picture or a key is missing.
// `drawn`, when given, hears of each picture as it is done (not in table order: at small
// scales two are drawn at a time, one on a thread of its own with fonts of its own).
bool DrawPictures(const PictureSources& sources, FontLibrary& fonts, int32_t scale,
                  std::vector<GeneratedPicture>& pictures, std::string& error,
                  const std::function<void(const GeneratedPicture& picture)>& drawn = nullptr);
