// The menu: key latch, entries and pages, cross-fades, buttons and the pointer glide.
#include "show/menu.h"

#include "platform/key_codes.h"

// Space and Enter both count as select. A key counts as held when its table entry is nonzero.
MenuKeys ReadMenuKeys(const int32_t* keyTable) {
    return {keyTable[VK_SPACE] != 0 || keyTable[VK_RETURN] != 0, keyTable[VK_DOWN] != 0, keyTable[VK_UP] != 0};
}

// The start position is NEXT_PAGE_POSITION (3). POINTER_START_Y 0.3 lies above POINTER_Y[3] =
// -0.95, so the pointer first glides down 1.25 units, which takes 625 ms at MENU_RATE.
MenuState StartMenu(uint32_t now) {
    MenuState state{};
    state.position = MENU_START_POSITION;
    state.entry = 0;
    state.page = 0;
    state.keyLatch = LATCH_IDLE;
    state.pressedButton = NO_BUTTON;
    state.buttonTimeLeft = 0.0f;
    // Not the first page's panel: the first frame settles it, so the page is at
    // full brightness from the start.
    state.oldPagePanel = 0;
    state.newPageBrightness = 1.0f;
    state.oldPageBrightness = 0.0f;
    state.pointerY = POINTER_START_Y;
    state.previousTime = now;
    return state;
}

// For example, entry 1 on page 2 gives FIRST_TEXT_PAGE_PANEL + 8 + 2.
int32_t PagePanel(const MenuState& state) {
    return FIRST_TEXT_PAGE_PANEL + MENU_ENTRIES[state.entry].firstTextPage + state.page;
}

int32_t TakeFrameTime(MenuState& state, uint32_t now) {
    // Unsigned subtraction before the cast: previousTime 0xFFFFFFFE and now 5 give dt 7.
    int32_t dt = static_cast<int32_t>(now - state.previousTime);
    state.previousTime = now;
    return dt;
}

// Previous and Next turn the open entry's pages with wrap-around and light their button for
// BUTTON_SHOW_MS. Any other position opens its entry at page 0, unless that entry is already open.
void ActivatePosition(MenuState& state) {
    int32_t last = MENU_ENTRIES[state.entry].lastPage;
    if (state.position == PREVIOUS_PAGE_POSITION) {
        // The pages wrap: for faq (lastPage 7), Previous on page 0 goes to page 7.
        state.page = state.page - 1 < 0 ? last : state.page - 1;
        state.pressedButton = PREVIOUS_BUTTON;
        state.buttonTimeLeft = BUTTON_SHOW_MS;
    } else if (state.position == NEXT_PAGE_POSITION) {
        state.page = state.page + 1 > last ? 0 : state.page + 1;
        state.pressedButton = NEXT_BUTTON;
        state.buttonTimeLeft = BUTTON_SHOW_MS;
    } else {
        int32_t entry = PositionEntry(state.position);
        if (state.entry != entry) {
            state.entry = entry;
            state.page = 0;
        }
    }
    // Also when nothing changed: the current page then shows through the old
    // slot, and a running fade restarts from the page that was fading out.
    state.newPageBrightness = 0.0f;
    state.oldPageBrightness = 1.0f;
}

// Each key's latch value turns negative when the key is let go. The checks below act on that value
// in the same call, so a release takes effect in the frame it is seen.
void UpdateMenuKeys(MenuState& state, MenuKeys keys) {
    // Only an idle latch takes a key, so one key at a time acts, at its release.
    if (keys.select) {
        if (state.keyLatch == LATCH_IDLE) state.keyLatch = LATCH_SELECT;
    } else if (state.keyLatch == LATCH_SELECT) {
        state.keyLatch = -LATCH_SELECT;
    }
    if (keys.down) {
        if (state.keyLatch == LATCH_IDLE) state.keyLatch = LATCH_DOWN;
    } else if (state.keyLatch == LATCH_DOWN) {
        state.keyLatch = -LATCH_DOWN;
    }
    if (keys.up) {
        if (state.keyLatch == LATCH_IDLE) state.keyLatch = LATCH_UP;
    } else if (state.keyLatch == LATCH_UP) {
        state.keyLatch = -LATCH_UP;
    }

    if (state.keyLatch == -LATCH_SELECT) {
        state.keyLatch = LATCH_IDLE;
        ActivatePosition(state);
    }
    if (state.keyLatch == -LATCH_DOWN) {
        state.keyLatch = LATCH_IDLE;
        // Down wraps from the last position (5) to 0, and Up wraps from 0 to 5.
        state.position = state.position + 1 > MENU_POSITIONS - 1 ? 0 : state.position + 1;
    }
    if (state.keyLatch == -LATCH_UP) {
        state.keyLatch = LATCH_IDLE;
        state.position = state.position - 1 < 0 ? MENU_POSITIONS - 1 : state.position - 1;
    }
}

// The fade runs only while the old slot holds another panel than the current page. Each brightness
// moves by 0.002 per millisecond, so at 16 ms frames it moves 0.032 per frame and a fade lasts 32
// frames. When the old page reaches 0, the old slot takes the current panel, and that ends the
// fade.
void UpdateCrossFade(MenuState& state, int32_t dt) {
    int32_t pagePanel = PagePanel(state);
    if (state.oldPagePanel == pagePanel) return;
    double step = MENU_RATE * static_cast<double>(dt);
    state.newPageBrightness = static_cast<float>(static_cast<double>(state.newPageBrightness) + step);
    if (state.newPageBrightness > 1.0f) state.newPageBrightness = 1.0f;
    state.oldPageBrightness = static_cast<float>(static_cast<double>(state.oldPageBrightness) - step);
    if (state.oldPageBrightness < 0.0f) {
        state.oldPageBrightness = 0.0f;
        state.oldPagePanel = pagePanel;
    }
}

void UpdateButtonTime(MenuState& state, int32_t dt) {
    if (state.pressedButton == NO_BUTTON) return;
    // The countdown runs only while a button is lit. It is clamped at 0, and the button goes out
    // at exactly 0.
    state.buttonTimeLeft = static_cast<float>(static_cast<double>(state.buttonTimeLeft) - static_cast<double>(dt));
    if (state.buttonTimeLeft < 0.0f) state.buttonTimeLeft = 0.0f;
    if (state.buttonTimeLeft == 0.0f) state.pressedButton = NO_BUTTON;
}

// The pointer moves at most one step per frame towards its target and is clamped so it never
// passes it.
void UpdatePointer(MenuState& state, int32_t dt) {
    float target = POINTER_Y[state.position];
    double step = MENU_RATE * static_cast<double>(dt);
    if (state.pointerY < target) {
        state.pointerY = static_cast<float>(static_cast<double>(state.pointerY) + step);
        if (state.pointerY > target) state.pointerY = target;
    }
    if (state.pointerY > target) {
        state.pointerY = static_cast<float>(static_cast<double>(state.pointerY) - step);
        if (state.pointerY < target) state.pointerY = target;
    }
}

int32_t UpdateMenuBeforePanels(MenuState& state, MenuKeys keys, uint32_t now) {
    int32_t dt = TakeFrameTime(state, now);
    UpdateMenuKeys(state, keys);
    UpdateCrossFade(state, dt);
    return dt;
}

void UpdateMenuAfterPanels(MenuState& state, int32_t dt) {
    UpdateButtonTime(state, dt);
    UpdatePointer(state, dt);
}

void UpdateMenu(MenuState& state, MenuKeys keys, uint32_t now) {
    int32_t dt = UpdateMenuBeforePanels(state, keys, now);
    UpdateMenuAfterPanels(state, dt);
}

namespace {

// previousTime is left out because it changes on every frame, so including it would mean a state
// never settles.
bool SameMenuState(const MenuState& a, const MenuState& b) {
    return a.position == b.position && a.entry == b.entry && a.page == b.page && a.keyLatch == b.keyLatch &&
           a.pressedButton == b.pressedButton && a.buttonTimeLeft == b.buttonTimeLeft &&
           a.oldPagePanel == b.oldPagePanel && a.newPageBrightness == b.newPageBrightness &&
           a.oldPageBrightness == b.oldPageBrightness && a.pointerY == b.pointerY;
}

}  // namespace

MenuState SettledMenuAt(int32_t textPage, uint32_t now) {
    MenuState menu = StartMenu(now);
    int32_t entry = 0, page = 0;
    // A text page outside every entry gives the fresh start state.
    if (!FindTextPage(textPage, entry, page)) return menu;
    // A key acts at its release, so each press is a frame with it down and one with it up.
    auto press = [&menu](MenuKeys keys) {
        UpdateMenuKeys(menu, keys);
        UpdateMenuKeys(menu, {});
    };
    auto moveTo = [&](int32_t position) {
        // Positions are reached by repeated Down or Up presses without wrapping. For faq-3 from
        // position 3, that means two Downs, select, two Ups to Next, two selects, then two Downs
        // back.
        while (menu.position != position) press(position > menu.position ? MenuKeys{false, true, false}
                                                                          : MenuKeys{false, false, true});
    };
    const int32_t entryPosition = MENU_ENTRIES[entry].position;
    moveTo(entryPosition);
    // The menu opens at its first entry: opening it again would show its page through the old slot.
    if (menu.entry != entry) press({true, false, false});
    if (page > 0) {
        moveTo(NEXT_PAGE_POSITION);
        for (int32_t p = 0; p < page; ++p) press({true, false, false});
        moveTo(entryPosition);
    }
    // Stepping stops once a 16 ms frame changes nothing. The fades and the glide are clamped, so
    // they come to rest.
    for (uint32_t t = now;;) {
        MenuState before = menu;
        t += MENU_SETTLE_FRAME_MS;
        UpdateMenu(menu, {}, t);
        if (SameMenuState(before, menu)) break;
    }
    // The clock goes back to `now`, so the first real frame measures its dt from there and not
    // from the simulated frames.
    menu.previousTime = now;
    return menu;
}

void AddMenuPanelCalls(const MenuState& state, DrawList& calls) {
    calls.Add(PanelCall(BACKDROP_LEFT_PANEL, 1.0f, false));
    calls.Add(PanelCall(BACKDROP_RIGHT_PANEL, 1.0f, false));
    calls.Add(PanelCall(PagePanel(state), state.newPageBrightness, true));
    // The old slot is drawn over the new page. When no fade is running it holds the current panel
    // at brightness 0, or at 1 after a reactivation.
    calls.Add(PanelCall(state.oldPagePanel, state.oldPageBrightness, true));
    // pressedButton 0 (NO_BUTTON) picks the first button picture.
    calls.Add(PanelCall(BUTTON_PANEL + state.pressedButton, 1.0f, true));
    calls.Add(PanelCall(MENU_ENTRIES[state.entry].picturePanel, 1.0f, true));
}

void AddMenuPointerCall(const MenuState& state, DrawList& calls) {
    calls.Add(SpriteCall(POINTER_PANEL, POINTER_X_OFFSET, state.pointerY));
}
