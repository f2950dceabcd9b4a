// An X server of a test's own: Xvfb started as a child process on a display it picks itself.
#pragma once

#include <string>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace qx::app::testing {

// Why a test that needs an X server of its own skips where findXvfb() finds nothing.
inline constexpr const char* kNoXvfb = "Xvfb is not installed (Debian package xvfb)";

// The Xvfb program on the PATH; empty where it is not installed.
inline QString findXvfb() { return QStandardPaths::findExecutable("Xvfb"); }

// Starts xvfb in server with a screen of the given size ("1024x768x24") and waits until it accepts
// clients; gives its display (":N"), or an empty text with the reason in error.
inline QString startXvfb(QProcess& server, const QString& xvfb, const QString& screen, std::string& error)
{
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Xvfb writes its display's number on standard output once it accepts clients.
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen});
    if (!server.waitForStarted()) {
        error = server.errorString().toStdString();
        return {};
    }
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(30000)) number += server.readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty()) {
        error = "Xvfb gave no display: " + server.readAllStandardError().toStdString();
        return {};
    }
    return ":" + QString::fromLatin1(number);
}

// The environment of a child process that shows its windows on display: the system's own, with
// Qt's xcb platform plugin and no OpenGL, and nothing that points it at the user's own session
// (X authority file, Wayland display).
inline QProcessEnvironment xcbEnvironment(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    env.remove("XAUTHORITY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

}  // namespace qx::app::testing
