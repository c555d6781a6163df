// The show's three phases in order, one frame per step.
#include "show/show.h"

#include "platform/key_codes.h"
#include "show/intro.h"
#include "show/outro.h"

const Colour BackgroundColour = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {

// A step after the end draws a cleared frame.
constexpr ShowStatus DONE_STATUS = {ShowPhase::DONE, -1, -1, -1, -1, -1};

void EnterPhase(ShowState& show, ShowPhase phase) {
    show.phase = phase;
    show.phaseBegun = false;
}

void StepIntro(ShowState& show, const FrameInput& input, Frame& frame) {
    IntroFrame intro = UpdateIntro(input.music);
    AddIntroCalls(intro, frame.calls);
    frame.status = {ShowPhase::INTRO, input.music.order, input.music.row, -1, -1, -1};
    // The frame in which the order first reads the end is still shown. Escape
    // still held as the logo completes skips the menu.
    if (intro.last) EnterPhase(show, input.keys[VK_ESCAPE] ? ShowPhase::OUTRO : ShowPhase::MENU);
}

// The panels show the state before the button timer and the pointer glide of
// this frame, the pointer the state after them.
void StepMenu(ShowState& show, const FrameInput& input, Frame& frame) {
    MenuState& menu = show.menu;
    // The first frame's time is the menu's start: its frame time is 0.
    if (!show.phaseBegun) menu = StartMenu(input.now);
    int32_t dt = UpdateMenuBeforePanels(menu, ReadMenuKeys(input.keys), input.now);
    AddMenuPanelCalls(menu, frame.calls);
    UpdateMenuAfterPanels(menu, dt);
    AddMenuPointerCall(menu, frame.calls);
    frame.status = {ShowPhase::MENU, -1, -1, menu.entry, menu.page, menu.position};
    // The frame that first sees Escape is shown, then the menu ends.
    if (input.keys[VK_ESCAPE]) EnterPhase(show, ShowPhase::OUTRO);
}

// Reads no keys: the outro runs to its end whatever is pressed.
void StepOutro(ShowState& show, const FrameInput& input, Frame& frame) {
    if (!show.phaseBegun) show.outroStart = input.now;
    int32_t t = static_cast<int32_t>(input.now - show.outroStart);
    AddOutroCreditCalls(OutroCreditsAt(t), frame.calls);
    AddOutroBlinkCall(OutroBlinkPanel(t), frame.calls);
    OutroFade fade = OutroFadeAt(t);
    AddOutroFadeCalls(fade, frame.calls);
    // The music follows the overlay's level and meets silence where the overlay meets black.
    frame.musicLevel = OutroMusicLevel(fade);
    frame.status = {ShowPhase::OUTRO, -1, -1, -1, -1, -1};
    if (OutroEnds(fade)) EnterPhase(show, ShowPhase::DONE);
}

}  // namespace

ShowState StartShow() {
    ShowState show{};
    EnterPhase(show, ShowPhase::INTRO);
    return show;
}

bool ShowOver(const ShowState& show) { return show.phase == ShowPhase::DONE; }

bool ShowTakesInput(const ShowState& show) { return show.phase == ShowPhase::INTRO || show.phase == ShowPhase::MENU; }

Frame StepShow(ShowState& show, const FrameInput& input) {
    Frame frame{};
    frame.status = DONE_STATUS;
    frame.musicLevel = 1.0f;
    frame.calls.Add(ClearCall(BackgroundColour.red, BackgroundColour.green, BackgroundColour.blue,
                              BackgroundColour.alpha));
    ShowPhase phase = show.phase;
    switch (phase) {
    case ShowPhase::INTRO: StepIntro(show, input, frame); break;
    case ShowPhase::MENU: StepMenu(show, input, frame); break;
    case ShowPhase::OUTRO: StepOutro(show, input, frame); break;
    case ShowPhase::NONE:
    case ShowPhase::DONE: break;
    }
    if (show.phase == phase) show.phaseBegun = true;
    return frame;
}

bool ParseShowStart(std::string_view name, ShowStart* start) {
    if (name == "intro-end" || name == "outro") {
        *start = {name == "outro" ? StartPoint::OUTRO : StartPoint::INTRO_END, 0};
        return true;
    }
    for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k)
        if (name == ShowStartName({StartPoint::PAGE, k})) {
            *start = {StartPoint::PAGE, k};
            return true;
        }
    return false;
}

std::string ShowStartName(const ShowStart& start) {
    switch (start.point) {
    case StartPoint::BEGINNING: return "beginning";
    case StartPoint::INTRO_END: return "intro-end";
    case StartPoint::OUTRO: return "outro";
    case StartPoint::PAGE: break;
    }
    int32_t entry = 0, page = 0;
    if (!FindTextPage(start.textPage, entry, page)) return "?";
    return std::string(MENU_ENTRIES[entry].pageFiles) + "-" + std::to_string(page + 1);
}

std::string ShowStartNames() {
    std::string names = "intro-end, outro";
    for (const MenuEntry& entry : MENU_ENTRIES)
        names += std::string(", ") + entry.pageFiles + "-1.." + std::to_string(entry.lastPage + 1);
    return names;
}

int32_t ShowStartMusicOrder(const ShowStart& start) {
    return start.point == StartPoint::BEGINNING ? 0 : INTRO_END_ORDER;
}

ShowState StartShowAt(const ShowStart& start, uint32_t now) {
    ShowState show = StartShow();
    switch (start.point) {
    case StartPoint::BEGINNING:
    case StartPoint::INTRO_END: break;   // the intro reads the music, which starts where it ends
    case StartPoint::PAGE:
        EnterPhase(show, ShowPhase::MENU);
        show.menu = SettledMenuAt(start.textPage, now);
        show.phaseBegun = true;
        break;
    case StartPoint::OUTRO:
        EnterPhase(show, ShowPhase::OUTRO);
        show.outroStart = now - static_cast<uint32_t>(start.outroMilliseconds);
        show.phaseBegun = true;
        break;
    }
    return show;
}
