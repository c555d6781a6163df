// A tap or click on the page, or a link to a page, turned into the show's own keys, frame by
// frame, from what the last frame showed: the show itself never learns of pointers or links.
#pragma once

#include "show/show.h"

#include <cstdint>

// The menu position whose label lies at the picture point (x, y), both from -1 to 1
// with y upwards (the panels' coordinates); -1 where there is none.
int32_t LabelAt(float x, float y);

// A plan being carried out: a tap's position to reach and activate, or a link's page to
// reach, and the key held.
struct TapPlan {
    int32_t target = -1;   // a tap: the position; -1 none
    int32_t entry = -1;    // a link: the entry and its page; -1 none
    int32_t page = -1;
    int32_t held = 0;      // a virtual key pressed last frame, released next
};

struct KeyChange {
    int32_t virtualKey;   // 0: none this frame
    bool down;
};

// Aims the plan at a position (a new tap or link replaces the old plan).
void AimTap(TapPlan& plan, int32_t position);
// Aims the plan at a page of an entry (MENU_ENTRIES' numbers, pages from 0); false, the
// plan unchanged, for a page the menu does not have.
bool AimPage(TapPlan& plan, int32_t entry, int32_t page);
// The key change for the next frame. The menu acts on a key's release, so each
// step is a press in one frame and its release in the next: Down or Up (the shorter way
// round) until the pointer is at the target, then Space. A link's plan waits through the
// intro, opens its entry unless it is open, then turns the pages the shorter way (Next or
// Back, which wrap) until its page is open. Outside the menu a tap's plan is dropped, and a
// link's once the menu is over.
KeyChange NextTapKey(TapPlan& plan, const ShowStatus& last);
