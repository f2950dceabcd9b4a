/*
 * Shows the start-up window offscreen, then checks its image size, its title, and that its board
 * label mentions the simulated board.
 */
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

#include "evalapp/mainwindow/startup_window.h"

TEST(Smoke, StartupWindowRendersOffscreen)
{
    qx::app::StartupWindow w;
    w.show();
    const QImage image = w.grab().toImage();
    EXPECT_EQ(image.size(), w.size());
    EXPECT_GT(image.width(), 100);
    EXPECT_EQ(w.windowTitle(), "QX3350 Evaluation Software");
    auto* label = w.findChild<QLabel*>("lblBoard");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains("simulated"));
}
