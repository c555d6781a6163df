// The music's shape as the show plays it: the intro's length, the instant each
// logo piece appears and the instant the menu begins, found by playing the
// module offline through the show's own intro step; and what the show cannot follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LogoPieceShape {
    const char* file;   // the piece's picture ("kopf.bmp")
    int32_t row;        // the row of the first order it appears at
    double seconds;     // when it first appears; < 0 when the intro ends before
};

struct MusicShape {
    bool loads = false;
    std::string format;       // "MOD", "XM", "S3M", "IT" ...
    std::string formatName;   // the player's long name of it
    double lengthSeconds = 0;
    bool reachesSecondOrder = false;
    double introSeconds = 0;     // when the second order begins: the intro's end, the menu's start
    int32_t highestRow = 0;      // the highest row the first order reached
    std::vector<LogoPieceShape> pieces;   // in the order they are drawn
};

// Plays the module's bytes offline, reading the position as the show does every
// 256 frames (5.8 ms), until the second order or the module's own length.
MusicShape TraceMusicShape(const std::vector<char>& bytes);

// A logo piece seen for less than this before the menu is worth a warning.
constexpr double SHORT_PIECE_SECONDS = 1.0;

struct ShapeJudgement {
    std::vector<std::string> lines;      // the report, a line each
    std::vector<std::string> warnings;   // each with the figure and what to do
    std::string problem;                 // why the show cannot follow it, and what to change; empty when it can
};
ShapeJudgement JudgeMusicShape(const MusicShape& shape);
