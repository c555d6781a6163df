// The pictures of the show: which family draws each role, and the checks of the sources.
#include "tools/generate/pictures.h"

#include "scene/scene_table.h"
#include "show/menu.h"
#include "show/show.h"
#include "tools/generate/artwork.h"

#include <mutex>
#include <thread>

namespace {

// Pictures drawn two at a time up to this scale.
constexpr int32_t MAX_PARALLEL_SCALE = 2;

// The family that draws each role's pictures.
struct PictureFamily {
    SceneRole role;
    PictureDrawer draw;
};
constexpr PictureFamily PICTURE_FAMILIES[] = {
    {SceneRole::BACKDROP_LEFT, DrawBackdropPicture},  {SceneRole::BACKDROP_RIGHT, DrawBackdropPicture},
    {SceneRole::TEXT_PAGE, DrawPagePicture},          {SceneRole::BUTTON, DrawButtonPicture},
    {SceneRole::ENTRY_PICTURE, DrawEntryPicture},     {SceneRole::POINTER, DrawPointerPicture},
    {SceneRole::POINTER_MASK, DrawPointerPicture},    {SceneRole::LOGO_CLOCK, DrawLogoPicture},
    {SceneRole::LOGO_LOWER_BAR, DrawLogoPicture},     {SceneRole::LOGO_NAME, DrawLogoPicture},
    {SceneRole::LOGO_UPPER_BAR, DrawLogoPicture},     {SceneRole::LOGO_YEAR, DrawLogoPicture},
    {SceneRole::CREDIT_WORD, DrawCreditsPicture},     {SceneRole::CREDIT_NAME, DrawCreditsPicture},
    {SceneRole::BLINK, DrawCreditsPicture},
};

constexpr PictureDrawer FamilyOf(SceneRole role) {
    for (const PictureFamily& family : PICTURE_FAMILIES)
        if (family.role == role) return family.draw;
    return nullptr;
}

// Every role is drawn by exactly one family.
constexpr bool FamiliesCoverRoles() {
    for (int32_t r = 0; r < SCENE_ROLE_COUNT; ++r) {
        int32_t families = 0;
        for (const PictureFamily& family : PICTURE_FAMILIES) families += family.role == static_cast<SceneRole>(r);
        if (families != 1) return false;
    }
    return true;
}
static_assert(FamiliesCoverRoles(), "a role without a family, or with two");

}  // namespace

std::string PageSourceName(int32_t textPage) {
    return ShowStartName({StartPoint::PAGE, textPage}) + ".txt";
}

bool DrawPicture(const PictureSources& sources, FontLibrary& fonts, int32_t number, int32_t scale,
                 GeneratedPicture& out, std::string& error) {
    const ScenePicture* scene = FindScenePicture(number);
    if (!scene) {
        error = "no picture " + std::to_string(number);
        return false;
    }
    out = {scene->number, SceneFileName(scene->path), scale, BmpKind::RGB24, {}};
    return FamilyOf(scene->role)(sources, fonts, out, error);
}

bool DrawPictures(const PictureSources& sources, FontLibrary& fonts, int32_t scale,
                  std::vector<GeneratedPicture>& pictures, std::string& error,
                  const std::function<void(const GeneratedPicture&)>& drawn) {
    for (const std::string& key : RequiredShowKeys())
        if (sources.texts.find(key) == sources.texts.end()) {
            error = "show.txt: the key " + key + " is missing";
            return false;
        }
    if (sources.pages.size() != TEXT_PAGE_COUNT) {
        error = "expected " + std::to_string(TEXT_PAGE_COUNT) + " text pages";
        return false;
    }
    // A second thread with fonts of its own draws every other picture where a second core is
    // there and the pictures are small enough to hold two at once (a scale-4 picture's
    // canvas is hundreds of MB).
    FontLibraryHandle helperFonts;
    if (scale <= MAX_PARALLEL_SCALE && std::thread::hardware_concurrency() > 1) {
        std::string unused;
        helperFonts = OpenFonts(DEJAVU_FONT_DIR, unused);
    }
    const size_t strides = helperFonts ? 2 : 1;
    std::vector<GeneratedPicture> drawnPictures(SCENE_PICTURES.size());
    std::vector<std::string> errors(SCENE_PICTURES.size());
    std::vector<char> done(SCENE_PICTURES.size(), 0);
    std::mutex told;
    auto drawEvery = [&](FontLibrary& with, size_t first) {
        for (size_t i = first; i < SCENE_PICTURES.size(); i += strides) {
            if (!DrawPicture(sources, with, SCENE_PICTURES[i].number, scale, drawnPictures[i], errors[i])) return;
            done[i] = 1;
            std::lock_guard<std::mutex> hold(told);
            if (drawn) drawn(drawnPictures[i]);
        }
    };
    std::thread helper;
    if (helperFonts) helper = std::thread(drawEvery, std::ref(*helperFonts), 1);
    drawEvery(fonts, 0);
    if (helper.joinable()) helper.join();
    // The first failure in table order, as when drawn one after another.
    for (size_t i = 0; i < SCENE_PICTURES.size(); ++i)
        if (!done[i]) {
            error = errors[i];
            return false;
        }
    pictures = std::move(drawnPictures);
    return true;
}
