// The dialogs' command buttons and their row, and the chip's picture in its three sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "evalapp/ui/chip_picture.h"
#include "evalapp/ui/dialog_buttons.h"

namespace qx::app {
namespace {

// The pointers start null and layOutAboveButtonRow fills them; names and captions differ
// (cmdCancel reads Close), so the checks below tell the buttons apart.
TEST(DialogButtons, BodyAboveARowOfTheButtonsAtTheRightInTheOrderGivenEachWiredToItsOwnHandler)
{
    QWidget dialog;
    auto* body = new QWidget(&dialog);
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
    std::vector<std::string> clicks;
    layOutAboveButtonRow(dialog, body,
                         {{cmdApply, "cmdApply", "Apply", [&] { clicks.push_back("apply"); }},
                          {cmdOk, "cmdOk", "OK", [&] { clicks.push_back("ok"); }},
                          {cmdCancel, "cmdCancel", "Close", [&] { clicks.push_back("cancel"); }}});
    // The dialog's layout is a column of two items, the body and then the row.
    auto* column = qobject_cast<QVBoxLayout*>(dialog.layout());
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->count(), 2);
    EXPECT_EQ(column->itemAt(0)->widget(), body) << "the body first, above the row";
    auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(1)->layout());
    ASSERT_NE(row, nullptr);

    const struct {
        QPushButton* button;
        const char* name;
        const char* caption;
    } expected[] = {{cmdApply, "cmdApply", "Apply"}, {cmdOk, "cmdOk", "OK"}, {cmdCancel, "cmdCancel", "Close"}};
    // Four items: a stretch, then the three buttons in the order given.
    ASSERT_EQ(row->count(), 4);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr) << "the stretch before the buttons";
    for (int i = 0; i < 3; ++i) {
        const auto& e = expected[i];
        ASSERT_NE(e.button, nullptr) << e.name;
        // Each button is a child of the dialog itself, so findChild by name reaches it.
        EXPECT_EQ(e.button->parent(), &dialog) << e.name;
        EXPECT_EQ(dialog.findChild<QPushButton*>(e.name), e.button) << e.name;
        EXPECT_EQ(e.button->text().toStdString(), e.caption) << e.name;
        EXPECT_EQ(row->itemAt(i + 1)->widget(), e.button) << e.name;
    }

    // Clicked in another order than laid out, so the record shows each click ran its own handler
    // and not one chosen by position.
    cmdCancel->click();
    cmdOk->click();
    cmdApply->click();
    EXPECT_EQ(clicks, (std::vector<std::string>{"cancel", "ok", "apply"}));
}

TEST(DialogButtons, ButtonsWithoutTheRowAreLeftForTheDialogToPlace)
{
    QWidget dialog;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
    makeDialogButtons(dialog, {{cmdApply, "cmdApply", "Apply", [] {}}, {cmdCancel, "cmdCancel", "Cancel", [] {}}});
    ASSERT_NE(cmdApply, nullptr);
    ASSERT_NE(cmdCancel, nullptr);
    // makeDialogButtons sets no layout on the dialog.
    EXPECT_EQ(dialog.layout(), nullptr);
    // Made in the order given: the focus moves from Apply to Cancel.
    EXPECT_EQ(dialog.children().indexOf(cmdApply) + 1, dialog.children().indexOf(cmdCancel));
    EXPECT_EQ(cmdCancel->text().toStdString(), "Cancel");
}

TEST(ChipPicture, EachSizeWithItsGroundAndTheChipsBody)
{
    const struct {
        ChipPicture picture;
        int width, height;
        QPoint ground;
        QRgb groundColour;
        QPoint body;  // above the chip's name
        QRgb bodyColour;
    } cases[] = {
        // clang-format off
        {ChipPicture::Logo,    96,  96,  {1, 1},     qRgba(0, 0, 0, 0), {48, 10},  qRgb(20, 40, 90)},
        {ChipPicture::Welcome, 120, 150, {5, 5},     qRgb(0, 90, 60),   {60, 50},  qRgb(30, 30, 30)},
        {ChipPicture::Board,   160, 229, {0, 0},     qRgb(0, 110, 70),  {80, 86},  qRgb(25, 25, 25)},
        // clang-format on
    };
    for (const auto& c : cases) {
        // Converted so that pixel() returns ARGB values comparable with qRgb and qRgba whatever
        // the pixmap's own format; Logo's ground is fully transparent.
        const QImage image = chipPicture(c.picture).toImage().convertToFormat(QImage::Format_ARGB32);
        // Each case is told apart by its width in the failure message.
        EXPECT_EQ(image.width(), c.width) << c.width;
        EXPECT_EQ(image.height(), c.height) << c.width;
        EXPECT_EQ(image.pixel(c.ground), c.groundColour) << c.width;
        EXPECT_EQ(image.pixel(c.body), c.bodyColour) << c.width;
    }
}

}  // namespace
}  // namespace qx::app
