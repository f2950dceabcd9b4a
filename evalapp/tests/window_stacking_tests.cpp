// The program's windows under a real window manager: Xvfb and openbox as child processes, and the
// program's windows in a child program (window_stacking_child.cpp) that clicks a window's title bar
// through the X server and reports how the window manager stacked the windows in answer. Whatever
// the user clicks, a box stays above the window it belongs to and above the main window, and so
// does an open dialog above the main window; each names the window it belongs to as its owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "evalapp/tests/xvfb_display.h"

namespace {

using qx::app::testing::findXvfb;
using qx::app::testing::kNoXvfb;
using qx::app::testing::startXvfb;
using qx::app::testing::xcbEnvironment;

// The window manager's set-up: a press of the left button on a window's title bar or inside it
// gives the window the focus and raises it (openbox's own default), new windows take the focus.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <mouse>
    <context name="Titlebar Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// The child's report: each click's stacking order, from the bottom up.
std::map<std::string, std::vector<std::string>> stackings(const QString& output)
{
    std::map<std::string, std::vector<std::string>> out;
    for (const QString& line : output.split('\n')) {
        if (!line.startsWith("stacking ")) continue;
        const QString what = line.mid(9).section(':', 0, 0);
        std::vector<std::string>& order = out[what.toStdString()];
        for (const QString& w : line.section(':', 1).split(' ', Qt::SkipEmptyParts)) order.push_back(w.toStdString());
    }
    return out;
}

// The child's report: the owner each window names at each click, by click and window.
std::map<std::pair<std::string, std::string>, std::string> owners(const QString& output)
{
    std::map<std::pair<std::string, std::string>, std::string> out;
    for (const QString& line : output.split('\n')) {
        if (!line.startsWith("owner ")) continue;
        const QStringList whatAndWindow = line.mid(6).section(':', 0, 0).split(' ', Qt::SkipEmptyParts);
        if (whatAndWindow.size() != 2) continue;
        out[{whatAndWindow[0].toStdString(), whatAndWindow[1].toStdString()}] =
            line.section(':', 1).trimmed().toStdString();
    }
    return out;
}

TEST(WindowStacking, WhatBlocksTheProgramStaysAboveTheWindowClicked)
{
#ifndef QX_STACKING_CHILD
    GTEST_SKIP() << "the child program was not built: the X protocol library's headers are missing (Debian "
                    "package libxcb1-dev)";
#else
    const QString xvfb = findXvfb();
    if (xvfb.isEmpty()) GTEST_SKIP() << kNoXvfb << ": no X server to run the windows on";
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (openbox.isEmpty())
        GTEST_SKIP() << "openbox is not installed (Debian package openbox): no window manager to stack the windows";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("rc.xml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(kOpenboxConfig);
    config.close();

    QProcess server;
    std::string xvfbError;
    const QString display = startXvfb(server, xvfb, "1280x1024x24", xvfbError);
    ASSERT_FALSE(display.isEmpty()) << xvfbError;

    // The window manager and the child share one environment (Qt's variables mean nothing to the
    // window manager). Nothing of the user's own set-up: the window manager's files and caches stay
    // in the folder.
    QProcessEnvironment env = xcbEnvironment(display);
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    QProcess windowManager;
    windowManager.setProcessEnvironment(env);
    windowManager.start(openbox, {"--config-file", config.fileName()});
    ASSERT_TRUE(windowManager.waitForStarted()) << windowManager.errorString().toStdString();

    QProcess child;
    env.remove("QX3350_SIM");
    env.remove("QX3350_HARDWARE");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(QX_STACKING_CHILD), {});
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    const bool ended = child.waitForFinished(120000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const std::string errors = child.readAllStandardError().toStdString();
    windowManager.kill();
    windowManager.waitForFinished();
    server.kill();
    server.waitForFinished();
    ASSERT_TRUE(ended) << output.toStdString() << errors;
    ASSERT_TRUE(output.split('\n').contains("done")) << output.toStdString() << errors;
    EXPECT_EQ(child.exitCode(), 0);

    const auto orders = stackings(output);
    const struct {
        const char* click;
        const char* below;
        const char* above;
        const char* what;
    } cases[] = {
        // clang-format off
        {"wizard-box", "wizard",   "box",      "a box from a timer, no window active, then a click on the wizard"},
        {"dialog",     "main",     "switches", "Switch Control open, then a click on the main window"},
        {"box",        "main",     "box",      "a box from a timer, no window active, then a click on the main window"},
        {"box",        "switches", "box",      "the same box over the open Switch Control"},
        {"tick-box",   "main",     "box",      "the main window's failing tick while Switch Control is active, "
                                               "then a click on the main window"},
        {"tick-box",   "switches", "box",      "the same box over Switch Control"},
        {"tick-box",   "main",     "switches", "Switch Control still over the main window"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto it = orders.find(c.click);
        ASSERT_NE(it, orders.end()) << output.toStdString();
        const std::vector<std::string>& order = it->second;
        const auto below = std::find(order.begin(), order.end(), c.below);
        const auto above = std::find(order.begin(), order.end(), c.above);
        ASSERT_NE(below, order.end()) << output.toStdString();
        ASSERT_NE(above, order.end()) << output.toStdString();
        EXPECT_GT(above - order.begin(), below - order.begin()) << output.toStdString();
    }

    // The stacking alone does not tell who owns a box: a box that names no owner of its own is
    // made one of the active window, or of no window, by the toolkit, and most often stacks alike.
    const auto named = owners(output);
    const struct {
        const char* click;
        const char* window;
        const char* owner;
        const char* what;
    } owned[] = {
        // clang-format off
        {"wizard-box", "box",      "wizard", "a box from a timer before the main window is shown"},
        {"dialog",     "switches", "main",   "Switch Control"},
        {"box",        "box",      "main",   "a box from a timer while no window of the program is active"},
        {"box",        "switches", "main",   "Switch Control under that box"},
        {"tick-box",   "box",      "main",   "the box of the main window's failing tick while Switch Control "
                                             "is active"},
        {"tick-box",   "switches", "main",   "Switch Control under that box"},
        // clang-format on
    };
    for (const auto& c : owned) {
        SCOPED_TRACE(c.what);
        const auto it = named.find({c.click, c.window});
        ASSERT_NE(it, named.end()) << output.toStdString();
        EXPECT_EQ(it->second, c.owner) << output.toStdString();
    }
#endif
}

}  // namespace
