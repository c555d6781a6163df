// Pictures of a group's own: found, decoded (PNG through libpng, BMP through the
// program's decoder after any newer header is turned into its 40-byte form), checked and scaled.
#include "tools/generate/own_pictures.h"

#include "image/bmp.h"
#include "platform/files.h"
#include "scene/scene_table.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// Little-endian 32-bit read; a read that would run past the end gives 0, so a short file yields
// zero fields instead of reading beyond the buffer.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                                    uint32_t{b[at + 3]} << 24
                              : 0;
}
// Little-endian 32-bit write over four bytes that must already exist in `b`.
void Write32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Scales a channel by alpha out of 255, rounded to nearest, which composites it over black.
// Example: colour 200 with alpha 128 gives (25600 + 127) / 255 = 100.
uint8_t Flatten(uint8_t colour, uint32_t alpha) { return static_cast<uint8_t>((colour * alpha + 127) / 255); }

bool DecodePng(const std::vector<uint8_t>& bytes, DecodedPicture& decoded, std::string& error) {
    png_image image;
    // The simplified libpng API wants a zeroed structure with only its version set before the
    // first read.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("not a PNG libpng can read (") + image.message + ")";
        return false;
    }
    // Taken from the file's own format before that field is overwritten with the RGBA format
    // wanted for output, so a PNG without alpha reports none.
    decoded.hadAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    // Checked after the header is read but before the pixel buffer is sized, so an oversized PNG
    // never gets a buffer; the image is freed because begin_read allocated its state.
    if (image.width > static_cast<uint32_t>(BMP_MAX_SIDE) || image.height > static_cast<uint32_t>(BMP_MAX_SIDE)) {
        png_image_free(&image);
        error = "larger than " + std::to_string(BMP_MAX_SIDE) + " x " + std::to_string(BMP_MAX_SIDE);
        return false;
    }
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use the packed RGBA stride with the top row first, the layout
    // the loop below indexes.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("the PNG cannot be decoded (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    decoded.kind = "PNG";
    decoded.picture.width = static_cast<int32_t>(image.width);
    decoded.picture.height = static_cast<int32_t>(image.height);
    decoded.picture.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    // Each pixel goes from four bytes to three; any alpha below 255 counts as translucent, and its
    // colours are flattened onto black.
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
        const uint8_t alpha = rgba[4 * i + 3];
        if (alpha != 255) ++decoded.translucentPixels;
        for (int c = 0; c < 3; ++c) decoded.picture.rgb[3 * i + c] = Flatten(rgba[4 * i + c], alpha);
    }
    return true;
}

// The header sizes after the 40-byte one (52 and 56 with the masks, 108 the
// fourth version, 124 the fifth) carry the colour masks inside the header; the
// 40-byte form carries them after it. The colour table and the pixels follow unchanged.
std::vector<uint8_t> WithInfoHeader(const std::vector<uint8_t>& file, uint32_t headerSize, uint32_t compression) {
    // Only bitfield compressions carry masks; for those, the three 4-byte masks at bytes 40 to 51
    // of the newer header are kept and placed right after the 40-byte header, where that form
    // expects them.
    const bool masks = compression == BMP_COMPRESSION_BITFIELDS || compression == BMP_COMPRESSION_ALPHA_BITFIELDS;
    // The file header and the first 40 bytes of the newer header share the 40-byte layout, so they
    // are copied unchanged.
    std::vector<uint8_t> out(file.begin(), file.begin() + BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE);
    Write32(out, BMP_FILE_HEADER_SIZE, BMP_INFO_HEADER_SIZE);
    if (masks) {
        // Compression at offset 16 becomes plain bitfields, so the decoder reads just the three
        // masks that follow; an alpha mask survives only in the original file.
        Write32(out, BMP_FILE_HEADER_SIZE + 16, BMP_COMPRESSION_BITFIELDS);
        out.insert(out.end(), file.begin() + BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE, file.begin() + BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE + 12);
    }
    // The dropped bytes shift the pixel offset. Example: a 108-byte header with bitfields loses
    // 108 - 40 - 12 = 56 bytes; a 124-byte header without masks loses 84.
    const size_t removed = headerSize - BMP_INFO_HEADER_SIZE - (masks ? 12 : 0);
    out.insert(out.end(), file.begin() + BMP_FILE_HEADER_SIZE + headerSize, file.end());
    // The pixel-data offset (byte 10) and the file size (byte 2) are rewritten to match the
    // shortened file.
    Write32(out, 10, static_cast<uint32_t>(Read32(file, 10) - removed));
    Write32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

bool DecodeBmpFile(const std::vector<uint8_t>& file, DecodedPicture& decoded, std::string& error) {
    // Long enough for the header size and bit count read below; Read32 gives 0 for the compression
    // if the file stops short of it.
    if (file.size() < BMP_FILE_HEADER_SIZE + 16 || file[0] != 'B' || file[1] != 'M') {
        error = "not a BMP file (no \"BM\" at its start)";
        return false;
    }
    const uint32_t headerSize = Read32(file, BMP_FILE_HEADER_SIZE);
    // Only these sizes are rewritten to the 40-byte form; any other size, 12 and 40 included,
    // reaches the decoder as it is.
    const bool newer = headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    // The rewrite copies the whole newer header, so the file must hold all of it.
    if (newer && file.size() < BMP_FILE_HEADER_SIZE + headerSize) {
        error = "the file ends inside its header";
        return false;
    }
    const uint32_t compression = Read32(file, BMP_FILE_HEADER_SIZE + 16);
    // Bits per pixel, the 16-bit field at offset 14 of the info header, which the alpha pass below
    // needs.
    const uint16_t bits = static_cast<uint16_t>(file[BMP_FILE_HEADER_SIZE + 14] | file[BMP_FILE_HEADER_SIZE + 15] << 8);
    const std::vector<uint8_t> readable = newer ? WithInfoHeader(file, headerSize, compression) : file;
    RgbImage* image = nullptr;
    const BmpStatus status = DecodeBmp(readable, &image);
    if (status != BmpStatus::OK) {
        char text[BMP_MESSAGE_SIZE];
        FormatBmpMessage(status, "", text);
        // For header sizes the decoder is given in a form it takes, its own message is passed on;
        // any other size is reported as an unsupported header, with what to save instead.
        error = headerSize == 12 || headerSize == 40 || newer
                    ? std::string("the BMP cannot be decoded: ") + text
                    : std::to_string(headerSize) + "-byte header: save it as PNG, or as BMP with a 40-byte header";
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return false;
    }
    decoded.kind = "BMP (" + std::to_string(headerSize) + "-byte header" +
                   (newer ? ", converted to the 40-byte kind" : "") + ")";
    const int32_t width = image->width, height = image->height;
    decoded.picture.width = width;
    decoded.picture.height = height;
    decoded.picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    // The image keeps its bottom row first.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&decoded.picture.rgb[static_cast<size_t>(y) * width * 3],
                    image->pixels + static_cast<size_t>(height - 1 - y) * width * 3, static_cast<size_t>(width) * 3);
    // Freed once its rows are copied; the picture holds its own copy from here.
    FreeRgbImage(image);
    // An alpha mask (56 bytes of header and more) over 32-bit pixels: flattened onto black.
    const uint32_t alphaMask = headerSize >= 56 ? Read32(file, BMP_FILE_HEADER_SIZE + 52) : 0;
    // Only 32-bit pixels stored uncompressed or with bitfields qualify; there each pixel is one
    // little-endian word the mask applies to directly.
    if (bits == 32 && alphaMask != 0 &&
        (compression == BMP_COMPRESSION_BITFIELDS || compression == BMP_COMPRESSION_ALPHA_BITFIELDS ||
         compression == BMP_COMPRESSION_NONE)) {
        decoded.hadAlpha = true;
        int shift = 0;
        while (!(alphaMask >> shift & 1)) ++shift;
        const uint32_t top = alphaMask >> shift;
        // A negative height in the header means rows are stored with the top row first.
        const bool topDown = static_cast<int32_t>(Read32(file, BMP_FILE_HEADER_SIZE + 8)) < 0;
        const size_t pixelsAt = Read32(file, 10);
        for (int32_t y = 0; y < height; ++y) {
            // Output row y counts from the top, so in a bottom-up file it is stored row height - 1
            // - y.
            const int32_t stored = topDown ? y : height - 1 - y;
            for (int32_t x = 0; x < width; ++x) {
                // A row of 32-bit pixels is a whole number of words, so the row stride is width *
                // 4 with no padding.
                const uint32_t pixel = Read32(file, pixelsAt + (static_cast<size_t>(stored) * width + x) * 4);
                // Alpha is scaled from the mask's range to 0..255. Example: mask 0xF000 gives
                // shift 12 and top 15, so a field value of 8 becomes 8 * 255 / 15 = 136.
                const uint32_t alpha = ((pixel & alphaMask) >> shift) * 255 / top;
                // Opaque pixels keep the decoder's colours and are not counted.
                if (alpha == 255) continue;
                ++decoded.translucentPixels;
                uint8_t* rgb = &decoded.picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
                for (int c = 0; c < 3; ++c) rgb[c] = Flatten(rgb[c], alpha);
            }
        }
    }
    return true;
}

// Only ASCII letters change; other bytes, UTF-8 ones included, are kept as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "kopf" of "data\kopf.bmp".
std::string BaseName(const ScenePicture& picture) {
    std::string name = SceneFileName(picture.path);
    // Without a dot, rfind gives npos and substr keeps the whole name.
    return name.substr(0, name.rfind('.'));
}

std::string Size(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// A file of pictures/ taken apart: NAME, the scale of "@Nx" (0 for none) and its kind.
struct OwnFile {
    std::string file, name;
    int32_t scale = 0;
};

bool ParseOwnName(const std::string& file, OwnFile& own) {
    const std::string lower = Lower(file);
    const size_t dot = lower.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ending = lower.substr(dot);
    if (ending != ".png" && ending != ".bmp") return false;
    own.file = file;
    own.name = lower.substr(0, dot);
    const size_t at = own.name.rfind('@');
    if (at != std::string::npos && own.name.size() == at + 3 && own.name[at + 2] == 'x' && own.name[at + 1] >= '1' &&
        own.name[at + 1] <= '9') {
        own.scale = own.name[at + 1] - '0';
        own.name.resize(at);
    }
    return true;
}

// Nearest-neighbour enlargement: output pixel (x, y) copies source pixel (x / n, y / n). Example
// with n = 2: output (3, 1) comes from source (1, 0).
RgbPicture ScaleUp(const RgbPicture& from, int32_t n) {
    RgbPicture to;
    to.width = from.width * n;
    to.height = from.height * n;
    to.rgb.resize(static_cast<size_t>(to.width) * to.height * 3);
    for (int32_t y = 0; y < to.height; ++y)
        for (int32_t x = 0; x < to.width; ++x)
            std::memcpy(&to.rgb[(static_cast<size_t>(y) * to.width + x) * 3],
                        &from.rgb[(static_cast<size_t>(y / n) * from.width + x / n) * 3], 3);
    return to;
}

// The texels the show draws of a picture of this size, from its top-left corner.
std::string UsedRectangle(const PanelPlacement& p, int32_t width, int32_t height) {
    // Rounds a 0..1 coordinate to the nearest texel edge. Example: u from 0.25 to 0.75 on a
    // 512-wide picture gives x 128 to 384.
    const auto at = [](float f, int32_t side) { return static_cast<int32_t>(f * side + 0.5f); };
    const int32_t x0 = at(std::min(p.uStart, p.uEnd), width), x1 = at(std::max(p.uStart, p.uEnd), width);
    // v counts from the picture's bottom row.
    const int32_t y0 = height - at(std::max(p.vStart, p.vEnd), height);
    const int32_t y1 = height - at(std::min(p.vStart, p.vEnd), height);
    return "the show uses x " + std::to_string(x0) + " to " + std::to_string(x1) + ", y " + std::to_string(y0) +
           " to " + std::to_string(y1) + " from the top left (" + Size(x1 - x0, y1 - y0) + " of its " +
           Size(width, height) + ")";
}

}  // namespace

bool DecodePictureFile(const std::string& path, DecodedPicture& decoded, std::string& error) {
    std::string text;
    if (!ReadRegularFile(path, &text, &error)) return false;
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    std::string why;
    // Only a file starting with the 8-byte PNG signature is read as PNG; anything else goes to the
    // BMP path, which reports a file that is neither.
    const bool png = bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
    if (png ? DecodePng(bytes, decoded, why) : DecodeBmpFile(bytes, decoded, why)) return true;
    error = path + ": " + why;
    return false;
}

bool UseOwnPictures(const std::string& assetsDir, int32_t scale, std::vector<GeneratedPicture>& pictures,
                    std::vector<std::string>* notes, std::string& error) {
    const std::string dir = assetsDir + "/pictures";
    std::error_code code;
    // No pictures folder, or one that cannot be checked, means nothing to replace and no error.
    if (!std::filesystem::is_directory(dir, code)) return true;
    std::vector<std::string> files;
    // Hidden files are a file manager's or an editor's, not pictures.
    for (const auto& entry : std::filesystem::directory_iterator(dir, code))
        if (entry.path().filename().string()[0] != '.') files.push_back(entry.path().filename().string());
    // Sorted, so the files for a name are met and reported in the same order on every run.
    std::sort(files.begin(), files.end());

    // Files are grouped by lowercased NAME; a name may collect several, one per scale, and
    // duplicates are caught below.
    std::map<std::string, std::vector<OwnFile>> byName;
    for (const std::string& file : files) {
        OwnFile own;
        if (!ParseOwnName(file, own)) {
            error = dir + "/" + file + ": pictures of your own are NAME.png or NAME.bmp (NAME@2x.png for scale 2 ...)";
            return false;
        }
        bool known = false;
        // Every file must match the base name of some scene picture, compared with the lowercased
        // NAME.
        for (const ScenePicture& picture : SCENE_PICTURES) known = known || BaseName(picture) == own.name;
        if (!known) {
            std::string names;
            for (const ScenePicture& picture : SCENE_PICTURES) names += (names.empty() ? "" : " ") + BaseName(picture);
            error = dir + "/" + file + ": the show has no picture called \"" + own.name +
                    "\"; its pictures are: " + names;
            return false;
        }
        byName[own.name].push_back(own);
    }

    // Only the pictures of one's own are held twice, so that a refusal leaves `pictures` as it was.
    std::vector<std::pair<size_t, RgbPicture>> replacements;
    std::vector<std::string> said;
    // Each generated picture is matched with the files for its base name; pictures with none stay
    // as generated.
    for (size_t index = 0; index < pictures.size(); ++index) {
        const GeneratedPicture& generated = pictures[index];
        const ScenePicture& picture = *FindScenePicture(generated.number);
        const auto found = byName.find(BaseName(picture));
        if (found == byName.end()) continue;
        const OwnFile *plain = nullptr, *scaled = nullptr;
        for (const OwnFile& own : found->second) {
            // Files for another scale are skipped; a plain file and a file for exactly this scale
            // each take one slot, and a second file for the same slot is refused, e.g. kopf.png
            // together with kopf.bmp.
            if (own.scale != 0 && own.scale != scale) continue;
            const OwnFile*& slot = own.scale == 0 ? plain : scaled;
            if (slot) {
                error = dir + ": both " + slot->file + " and " + own.file + " are " + SceneFileName(picture.path) +
                        ": keep one";
                return false;
            }
            slot = &own;
        }
        // At scale 1 an @1x file moves to the plain slot, in place of any plain file already
        // there.
        if (scale == 1 && scaled) plain = scaled, scaled = nullptr;   // NAME@1x is NAME
        // A file drawn for this scale is preferred to a plain one, which would need enlarging.
        const OwnFile* use = scaled ? scaled : plain;
        // Reached when every file for this name is for some other scale.
        if (!use) {
            error = dir + ": " + found->second.front().file + " is for another scale; at scale " +
                    std::to_string(scale) + " add " + found->first + ".png or " + found->first + "@" +
                    std::to_string(scale) + "x.png";
            return false;
        }
        DecodedPicture decoded;
        if (!DecodePictureFile(dir + "/" + use->file, decoded, error)) return false;
        // The generated picture's size at the scale the file is drawn for.
        const int32_t drawnFor = use == scaled ? scale : 1;
        const int32_t width = generated.picture.width / scale * drawnFor;
        const int32_t height = generated.picture.height / scale * drawnFor;
        if (decoded.picture.width != width || decoded.picture.height != height) {
            error = dir + "/" + use->file + " is " + Size(decoded.picture.width, decoded.picture.height) +
                    ": it must be " + Size(width, height) + ", the size of the " + SceneFileName(picture.path) +
                    " it replaces" + (drawnFor > 1 ? " at scale " + std::to_string(drawnFor) : "");
            return false;
        }
        std::string note = "picture " + std::string(SceneFileName(picture.path)) + ": your own pictures/" + use->file +
                           ", " + decoded.kind + ", written as a 24-bit BMP";
        if (decoded.hadAlpha)
            note += "; its alpha flattened onto black (" + std::to_string(decoded.translucentPixels) +
                    " pixels not opaque)";
        // The rectangle is given in the file's own pixels, before any enlarging.
        note += "; " + UsedRectangle(picture.placement, decoded.picture.width, decoded.picture.height);
        if (drawnFor != scale) {
            // Enlarged by the whole factor scale / drawnFor, so a plain file at scale 2 has each
            // pixel repeated 2 x 2.
            decoded.picture = ScaleUp(decoded.picture, scale / drawnFor);
            note += "; scaled " + std::to_string(scale) + "x to " +
                    Size(decoded.picture.width, decoded.picture.height) + ", each pixel repeated " +
                    Size(scale / drawnFor, scale / drawnFor) + " (" + OWN_PICTURE_FILTER + "; give " +
                    found->first + "@" + std::to_string(scale) + "x.png for a finer one)";
        }
        // Decoded pictures wait here; `pictures` is untouched until every file has passed.
        replacements.emplace_back(index, std::move(decoded.picture));
        said.push_back(note);
    }
    for (auto& [index, picture] : replacements) {
        pictures[index].picture = std::move(picture);
        // Pictures of one's own always go out as 24-bit BMPs, whatever kind the generated one had.
        pictures[index].kind = BmpKind::RGB24;
    }
    // Notes are added only on success, in the order of `pictures`.
    if (notes) notes->insert(notes->end(), said.begin(), said.end());
    return true;
}
