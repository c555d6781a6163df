// invitation-data build: the data folder from the sources in assets/.
#pragma once

#include "tools/generate/pictures.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The assets folder this program was built from.
std::string DefaultAssetsDir();

// Under a temporary name until complete: a write that fails or is interrupted
// leaves the earlier file of that name whole.
bool WriteDataFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error);

bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// show.txt and the 17 page files.
bool LoadPictureSources(const std::string& assetsDir, PictureSources& sources, std::string& error);

// The music of the data folder: the group's own module in music/, byte for byte,
// or the one made from the score and samples there (never both); `source` says which.
bool ChooseMusic(const std::string& assetsDir, std::vector<uint8_t>& module, std::string& source,
                 std::string& error);

// Told after each step of a build (a picture drawn, a file written) how many of
// its steps are done.
using BuildProgress = std::function<void(int32_t done, int32_t steps)>;

// The module of the data folder: the group's own from music/ (copied byte for byte) or
// the one made from the score and samples there, judged as the show would play it.
// False, with what to change, when neither or both are there or the show cannot follow
// it; `notes` as for BuildDataFolder.
bool BuildMusic(const std::string& assetsDir, std::vector<uint8_t>& module, std::string& error,
                std::vector<std::string>* notes = nullptr);

// Writes the pictures of SCENE_PICTURES, drawn at picture scale `scale`, and the module into
// outDir (created if need be). The module is the group's own from music/ (.mod, .xm,
// .s3m or .it, copied byte for byte) or the one made from the score and samples there.
// Nothing is written when a source is at fault or the show cannot follow the music.
// `notes` gets what the build used and the music's shape, a line each ("warning: " first
// for what works but may not be meant).
bool BuildDataFolder(const std::string& assetsDir, const std::string& outDir, int32_t scale, std::string& error,
                     const BuildProgress& progress = nullptr, std::vector<std::string>* notes = nullptr);
