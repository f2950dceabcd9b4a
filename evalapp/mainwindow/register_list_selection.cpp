/*
 * Keeps the selected position and a hover flag per position, and turns the two into one of four
 * looks and their colours. Every query and change first checks the position against 1..90, so
 * position 0, which stands for no entry, is read as not hovered and changes nothing.
 */
#include "evalapp/mainwindow/register_list_selection.h"

#include "evalapp/ui/form_controls.h"

namespace qx::app {

bool RegisterListSelection::hovered(int position) const
{
    return valid(position) && hovered_[static_cast<size_t>(position)];
}

RegisterListSelection::Look RegisterListSelection::look(int position) const
{
    const bool over = hovered(position);
    // The valid check keeps position 0 from matching selected_ while nothing is selected, so no
    // entry can look selected then.
    if (valid(position) && position == selected_) return over ? Look::SelectedHovered : Look::Selected;
    return over ? Look::Hovered : Look::Normal;
}

uint32_t RegisterListSelection::colourOf(Look look)
{
    switch (look) {
    case Look::Hovered: return kColourGreen;
    case Look::Selected: return kColourDarkGreen;
    case Look::SelectedHovered: return kColourYellow;
    case Look::Normal: break;
    }
    return kColourWorkspace;
}

uint32_t RegisterListSelection::groundOf(Look look) { return look == Look::Selected ? 0xFFFFFF : 0x000000; }

uint32_t RegisterListSelection::colour(int position) const { return colourOf(look(position)); }

void RegisterListSelection::pointerEnters(int previous, int position)
{
    if (previous != position) pointerLeaves(previous);
    hover(position);
}

void RegisterListSelection::pointerLeaves(int position)
{
    if (valid(position)) hovered_[static_cast<size_t>(position)] = false;
}

void RegisterListSelection::hover(int position)
{
    if (valid(position)) hovered_[static_cast<size_t>(position)] = true;
}

void RegisterListSelection::click(int position)
{
    if (!valid(position)) return;
    // Clearing every mark first leaves the clicked entry as the only hovered one, so no other
    // entry keeps an old mark.
    hovered_.fill(false);
    hovered_[static_cast<size_t>(position)] = true;
    selected_ = position;
}

}  // namespace qx::app
