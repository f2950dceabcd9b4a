// The chip's picture, one drawing in the three sizes the windows show it: the About dialog's logo
// (the chip's name on a dark square), the wizard's welcome page (the chip on a strip of board) and
// the main tab's evaluation board with its chip.
#pragma once

#include <QPixmap>

namespace qx::app {

enum class ChipPicture {
    Logo,     // 96 x 96, the chip alone on a transparent ground
    Welcome,  // 120 x 150
    Board,    // 160 x 229
};

QPixmap chipPicture(ChipPicture picture);

}  // namespace qx::app
