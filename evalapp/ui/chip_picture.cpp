/*
 * Draws the chip picture into a new pixmap: lookOf turns the size into a ChipLook of coordinates
 * and colours, and chipPicture paints from it in a fixed order (ground, traces, body, pins, name).
 * Each layer covers the earlier ones, so the traces run under the chip and the name lies on the
 * body.
 */
#include "evalapp/ui/chip_picture.h"

#include <QBrush>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

namespace qx::app {

namespace {

// What the drawing takes from each size. The board is a gradient from its top left to its bottom
// right (one colour: a plain board; no colour: a transparent ground), crossed by copper traces
// tracesApart apart (0: none); the chip is a body with its name and a column of pins on either
// side.
struct ChipLook {
    QSize size;
    QColor boardTop{}, boardBottom{};
    int tracesFrom = 0, tracesApart = 0, tracesLeft = 0, tracesRight = 0, tracesRise = 0;
    QRect body;
    int corner = 0;
    QColor bodyColour{};
    int pins = 0, pinsFrom = 0, pinsApart = 0;
    QColor pinColour{};
    const char* name = "";
    int namePoints = 0;
    QColor nameColour{};
};

// Logo and Welcome return their own looks; Board, and any value outside the switch, falls through
// to the look after it.
ChipLook lookOf(ChipPicture picture)
{
    switch (picture) {
    case ChipPicture::Logo:
        return {.size = {96, 96},
                .body = {4, 4, 88, 88},
                .corner = 10,
                .bodyColour = {20, 40, 90},
                .name = "QX",
                .namePoints = 12,
                .nameColour = {240, 240, 240}};
    case ChipPicture::Welcome:
        // Equal top and bottom colours give a plain board; traces at y = 20, 42, 64, 86, 108 and
        // 130 run level across the full width.
        return {.size = {120, 150},
                .boardTop = {0, 90, 60},
                .boardBottom = {0, 90, 60},
                .tracesFrom = 20,
                .tracesApart = 22,
                .tracesLeft = 0,
                .tracesRight = 120,
                .body = {30, 45, 60, 60},
                .corner = 0,
                .bodyColour = {30, 30, 30},
                .pins = 5,
                .pinsFrom = 50,
                .pinsApart = 11,
                .pinColour = {190, 190, 190},
                .name = "QX3350",
                .namePoints = 8,
                .nameColour = {230, 230, 230}};
    case ChipPicture::Board: break;
    }
    // Nine traces at y = 18, 44, ... 226, each dropping 10 from left to right; six pins at y = 86
    // to 136, all beside the body's rows 80 to 149.
    return {.size = {160, 229},
            .boardTop = {0, 110, 70},
            .boardBottom = {0, 70, 45},
            .tracesFrom = 18,
            .tracesApart = 26,
            .tracesLeft = 8,
            .tracesRight = 152,
            .tracesRise = 10,
            .body = {45, 80, 70, 70},
            .corner = 4,
            .bodyColour = {25, 25, 25},
            .pins = 6,
            .pinsFrom = 86,
            .pinsApart = 10,
            .pinColour = {200, 200, 200},
            .name = "QX3350",
            .namePoints = 9,
            .nameColour = {235, 235, 235}};
}

constexpr int kPinLength = 8;
constexpr int kPinWidth = 4;

}  // namespace

QPixmap chipPicture(ChipPicture picture)
{
    const ChipLook look = lookOf(picture);
    QPixmap pixmap(look.size);
    // A new pixmap's pixels are not set: a board paints every one of them, a look without one
    // needs this fill.
    if (!look.boardTop.isValid()) pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (look.boardTop.isValid()) {
        QLinearGradient board(0, 0, look.size.width(), look.size.height());
        board.setColorAt(0, look.boardTop);
        board.setColorAt(1, look.boardBottom);
        p.fillRect(pixmap.rect(), look.boardTop == look.boardBottom ? QBrush(look.boardTop) : QBrush(board));
    }
    if (look.tracesApart > 0) {
        p.setPen(QPen(QColor(200, 170, 60), 2));
        // Reached only with a step above 0, which would otherwise never end the loop.
        for (int y = look.tracesFrom; y < look.size.height(); y += look.tracesApart)
            p.drawLine(look.tracesLeft, y, look.tracesRight, y + look.tracesRise);
    }
    // Without NoPen the traces' pen would outline the body and pins.
    p.setPen(Qt::NoPen);
    p.setBrush(look.bodyColour);
    p.drawRoundedRect(look.body, look.corner, look.corner);
    p.setBrush(look.pinColour);
    for (int i = 0; i < look.pins; ++i) {
        const int y = look.pinsFrom + i * look.pinsApart;
        p.drawRect(look.body.left() - kPinLength, y, kPinLength, kPinWidth);
        // left() + width() is the first column right of the body (QRect::right() is one less), so
        // these pins start flush with its edge; for Board, x = 115 to 123, and the left pins x =
        // 37 to 45.
        p.drawRect(look.body.left() + look.body.width(), y, kPinLength, kPinWidth);
    }
    p.setPen(look.nameColour);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(look.namePoints);
    p.setFont(f);
    p.drawText(look.body, Qt::AlignCenter, look.name);
    return pixmap;
}

}  // namespace qx::app
