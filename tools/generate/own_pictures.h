// Pictures of a group's own, in place of generated ones: pictures/NAME.png or
// NAME.bmp (NAME@Nx.png for scale N), decoded, checked against the size of the
// picture they replace, scaled where need be, and written as 24-bit BMPs.
#pragma once

#include "tools/generate/pictures.h"

#include <string>
#include <vector>

// How a picture of one's own is made larger when no NAME@Nx file is given: each
// pixel repeated N x N times (nearest neighbour), the same bytes on every build.
constexpr const char* OWN_PICTURE_FILTER = "nearest neighbour";

// A picture file decoded to 8-bit RGB, rows from the top; alpha, if any, flattened
// onto black. False with the reason in `error` when it cannot be read.
struct DecodedPicture {
    RgbPicture picture;
    bool hadAlpha = false;            // the file has an alpha channel
    int64_t translucentPixels = 0;    // of which not fully opaque
    std::string kind;                 // "PNG", "BMP (40-byte header)", ...
};
bool DecodePictureFile(const std::string& path, DecodedPicture& decoded, std::string& error);

// Replaces the generated pictures (drawn at `scale`) by those of pictures/ in the
// assets folder, each turned into a 24-bit BMP with a 40-byte header. False, with
// what to change, for a name the show has no picture of, a wrong size or an
// unreadable file; nothing is replaced then. `notes` gets a line per picture used
// (what was done to it and the part of it the show uses).
bool UseOwnPictures(const std::string& assetsDir, int32_t scale, std::vector<GeneratedPicture>& pictures,
                    std::vector<std::string>* notes, std::string& error);
