// The program as a process on the simulated board: a termination signal ends it through its
// normal close, with a normal exit status and both heaters off; the loss of its X display, which
// ends it from outside its close, leaves both heaters off too. The simulated board reports its
// heater lines in the file named by QX3350_SIM_HEATERS whenever they change.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include "evalapp/tests/xvfb_display.h"

namespace {

using qx::app::testing::findXvfb;
using qx::app::testing::kNoXvfb;
using qx::app::testing::startXvfb;
using qx::app::testing::xcbEnvironment;

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Waits, on the event loop, until the file holds text or the process has ended; bounded so a
// broken program fails the test instead of hanging it.
bool waitForText(QProcess& process, const QString& dir, const QString& path, const QString& text)
{
    QFileSystemWatcher watcher({dir});
    QEventLoop loop;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(60000);
    while (readAll(path) != text) {
        if (process.state() == QProcess::NotRunning || !bound.isActive()) return false;
        loop.exec();
    }
    return true;
}

// Starts the program on the simulated board in this environment, its heater lines reported in
// `heaters`, and waits until the wizard's load holds data lines 4 to 7 high: both heaters on.
void startWithHeatersOn(QProcess& program, QProcessEnvironment env, const QString& dir, const QString& heaters)
{
    env.insert("QX3350_SIM_HEATERS", heaters);
    env.remove("QX3350_SIM");
    env.remove("QX3350_HARDWARE");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QX_BENCH_BINARY), {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitForText(program, dir, heaters, "heater1=on heater2=on\n"))
        << readAll(heaters).toStdString() << program.readAllStandardError().toStdString();
}

TEST(TerminationSignals, EndTheProgramThroughItsCloseWithTheHeatersOff)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString heaters = dir.filePath("heaters");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        ASSERT_NO_FATAL_FAILURE(startWithHeatersOn(program, env, dir.path(), heaters));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000));

        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_EQ(readAll(heaters).toStdString(), "heater1=off heater2=off\n");
    }
}

// The X server goes away under the running program: the xcb platform plugin reports the broken
// connection and calls exit() itself, past the program's own close.
TEST(DisplayLoss, LeavesBothHeatersOff)
{
    const QString xvfb = findXvfb();
    if (xvfb.isEmpty()) GTEST_SKIP() << kNoXvfb << ": no X server to take away from the program";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString heaters = dir.filePath("heaters");

    QProcess server;
    std::string xvfbError;
    const QString display = startXvfb(server, xvfb, "1024x768x24", xvfbError);
    ASSERT_FALSE(display.isEmpty()) << xvfbError;

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startWithHeatersOn(program, xcbEnvironment(display), dir.path(), heaters));
    // Gone at once: the loss meets the program while it still shows the wizard or once it waits in
    // its event loop; either way the display's client library ends the process.
    server.kill();
    ASSERT_TRUE(server.waitForFinished(30000));
    ASSERT_TRUE(program.waitForFinished(60000));

    const std::string errors = program.readAllStandardError().toStdString();
    ASSERT_NE(errors.find("X11 connection broke"), std::string::npos) << "not ended by the lost display: " << errors;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(readAll(heaters).toStdString(), "heater1=off heater2=off\n") << errors;
}

}  // namespace
