// The music's shape: the module played offline through the intro's own step.
#include "tools/check/music_shape.h"

#include "music/offline.h"
#include "scene/scene_table.h"
#include "show/intro.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Readings as often as the player takes them.
constexpr int64_t READING_FRAMES = 256;
// A module longer than this is followed no further: its first order would be an intro of half an hour.
constexpr double LONGEST_FOLLOWED_SECONDS = 30 * 60;

// Frames of the mix are turned into seconds by dividing by MUSIC_MIX_RATE, so a frame count equal
// to that rate gives exactly 1.0.
double Seconds(int64_t frame) { return static_cast<double>(frame) / MUSIC_MIX_RATE; }

// Two decimals and the unit, as the report prints every instant; 3.5 gives "3.50 s".
std::string Figure(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The length is rounded to whole seconds first and then split into minutes and seconds, so 125.6 s
// becomes 126 and prints as "2:06".
std::string Length(double seconds) {
    const auto whole = static_cast<int64_t>(std::lround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

// Only the ASCII letters a to z are raised, and every other byte is left as it is; the text is
// taken by value, so the caller's string is not changed.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// The pieces are listed before the module is even tried, so a module that cannot be loaded still
// gives a shape with every piece at -1 and loads false.
MusicShape TraceMusicShape(const std::vector<char>& bytes) {
    MusicShape shape;
    for (const IntroLogoStep& step : INTRO_LOGO_STEPS)
        shape.pieces.push_back({SceneFileName(FindScenePicture(step.panel)->path), step.row, -1.0});
    ModuleFacts facts;
    // The player is started only when the module could be described (the || stops at the first
    // failure), and either failure returns the shape with loads still false.
    if (!DescribeModule(bytes, &facts) || !StartMusicFromBytes(bytes, false)) return shape;
    shape.loads = true;
    shape.format = Upper(facts.format);
    shape.formatName = facts.formatName;
    shape.lengthSeconds = facts.seconds;
    // Past the module's length it only plays again what it played.
    const auto limit =
        static_cast<int64_t>((std::min(facts.seconds, LONGEST_FOLLOWED_SECONDS) + 1.0) * MUSIC_MIX_RATE);
    // A reading is taken every READING_FRAMES frames from frame 0. The loop stops at the intro's
    // end or once the frame passes the limit, whichever comes first.
    for (int64_t frame = 0; frame <= limit; frame += READING_FRAMES) {
        // The mix is rendered up to this frame before the position is read, so the reading shows
        // where the player stands at `frame`.
        RenderMusicUntil(frame, nullptr);
        MusicPosition position{};
        GetMusicPosition(position);
        // The intro's state comes from the show's own step, fed one reading after another in the
        // same order as the show feeds it.
        const IntroFrame intro = UpdateIntro(position);
        if (intro.last) {
            shape.reachesSecondOrder = true;
            // The intro's end is known only to a reading's frame, that is to within READING_FRAMES
            // frames.
            shape.introSeconds = Seconds(frame);
            break;
        }
        // This is taken only from readings before the end, so it is the highest row of the first
        // order.
        shape.highestRow = std::max(shape.highestRow, position.row);
        // The steps' rows ascend: the first panelCount pieces are on screen.
        for (int32_t i = 0; i < intro.panelCount; ++i)
            if (shape.pieces[i].seconds < 0) shape.pieces[i].seconds = Seconds(frame);
    }
    // This is reached after the loop whether or not the second order came, but not after the early
    // return of a module that did not load.
    StopMusic();
    return shape;
}

// There are three outcomes: a load problem alone, a never-ending intro with the format line, or
// the full report. The full report lists each piece that appeared and warns about each one seen
// only briefly. It sets a problem when any piece never appeared, and keeps its lines and warnings
// even then.
ShapeJudgement JudgeMusicShape(const MusicShape& shape) {
    ShapeJudgement judgement;
    if (!shape.loads) {
        judgement.problem = "the player cannot load it as a module: save it again as MOD, XM, S3M or IT";
        return judgement;
    }
    // The format, its long name and the rounded length make up one line; a 125.6 s XM prints as
    // "XM (…), 2:06 long".
    judgement.lines.push_back(shape.format + " (" + shape.formatName + "), " + Length(shape.lengthSeconds) + " long");
    if (!shape.reachesSecondOrder) {
        judgement.problem = "it never reaches its second order (the order list's second entry), so the intro "
                            "would never end and the menu never begin: let the first order play to its last row "
                            "or end it with a pattern break, instead of jumping back into it, and give the song "
                            "a second order";
        return judgement;
    }
    judgement.lines.push_back("the intro lasts " + Figure(shape.introSeconds) + " (the first order)");
    std::string missing;
    for (const LogoPieceShape& piece : shape.pieces) {
        // The unseen pieces are gathered into one comma-separated list for the problem, with no
        // line of their own.
        if (piece.seconds < 0) {
            missing += (missing.empty() ? "" : ", ") + std::string(piece.file) + " (row " +
                       std::to_string(piece.row) + ")";
            continue;
        }
        judgement.lines.push_back("logo piece " + std::string(piece.file) + " (row " + std::to_string(piece.row) +
                                  ") appears at " + Figure(piece.seconds));
        // This is how long the piece stands before the menu. With the intro ending at 20.00 s and
        // a piece at 19.40 s, it is 0.60 s, below SHORT_PIECE_SECONDS, so it is warned about.
        const double seen = shape.introSeconds - piece.seconds;
        if (seen < SHORT_PIECE_SECONDS)
            judgement.warnings.push_back("the logo piece " + std::string(piece.file) + " is seen for " + Figure(seen) +
                                         " only, before the menu: give the first order more time after row " +
                                         std::to_string(piece.row) + " (more rows, a slower speed or a pattern delay)");
    }
    judgement.lines.push_back("the menu begins at " + Figure(shape.introSeconds));
    // The row demanded is that of the last listed piece; with the steps' rows ascending, playing
    // past it brings every piece.
    if (!missing.empty())
        judgement.problem = "its first order ends at " + Figure(shape.introSeconds) + ", at row " +
                            std::to_string(shape.highestRow) + ", before the logo pieces " + missing +
                            " appear: the first order must play past row " +
                            std::to_string(shape.pieces.back().row) +
                            " (no pattern break or position jump before it)";
    return judgement;
}
