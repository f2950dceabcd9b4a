// The selection of the register list: at most one selected entry, kept as its position, and the
// pointer's hover mark on each entry. An entry's look (and so its text colour) follows from both:
//
//   normal               not selected, pointer not over it   application-workspace colour
//   hovered              not selected, pointer over it       green
//   selected             selected, pointer elsewhere         dark green
//   selected and hovered selected, pointer over it           yellow
//
// A click always makes the clicked entry the selected one; nothing clears the selection.
#pragma once

#include <array>
#include <cstdint>

namespace qx::app {

class RegisterListSelection {
public:
    static constexpr int kEntries = 90;

    enum class Look : uint8_t { Normal, Hovered, Selected, SelectedHovered };

    // The selected position 1..90; 0 while there is none.
    int selected() const { return selected_; }
    bool hovered(int position) const;
    Look look(int position) const;
    uint32_t colour(int position) const;  // 0x00BBGGRR or a system colour
    static uint32_t colourOf(Look look);
    // The entry's ground: black, on which the workspace grey, green and yellow read well; white
    // for the selected entry, whose dark green does not read on black.
    static uint32_t groundOf(Look look);

    // The pointer came onto entry `position` from entry `previous` (the entry last hovered or
    // clicked): `previous` loses its hover mark, `position` gains it.
    void pointerEnters(int previous, int position);
    // The pointer left the list from entry `position`: it loses its hover mark.
    void pointerLeaves(int position);
    // The hover mark on its own (the tab's set-up marks the entry it is about to click).
    void hover(int position);
    // A click on entry `position`: it becomes the selected entry with the pointer over it; every
    // other entry turns normal.
    void click(int position);

private:
    static bool valid(int position) { return position >= 1 && position <= kEntries; }

    int selected_ = 0;
    std::array<bool, kEntries + 1> hovered_{};  // by position; index 0 unused
};

}  // namespace qx::app
