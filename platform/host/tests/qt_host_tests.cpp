// The Qt message box: wide enough for its frame to show the whole title, whatever its text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "platform/host/qt/qt_host.h"

namespace qx::host {
namespace {

TEST(QtMessageBox, IsWideEnoughForItsTitle)
{
    const struct {
        const char* text;
        const char* title;
    } cases[] = {
        {"Error: 6, Overflow", "A problem was detected with the communications"},
        {"Invalid Scale Value", "QX3350 Evaluation Software"},
        {"x", "InitFrm, PPort Search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto box = makeMessageBox(c.text, c.title, MsgIcon::Critical, nullptr);
        box->show();  // the box fixes its size as it is shown
        QApplication::processEvents();
        // The frame's title in a bold face a fifth larger than the text, beside 150 px of icon
        // and buttons.
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        EXPECT_GE(box->width(), QFontMetrics(font).horizontalAdvance(c.title) + 150);
        EXPECT_EQ(box->text(), c.text);
        box->hide();
    }
}

}  // namespace
}  // namespace qx::host
