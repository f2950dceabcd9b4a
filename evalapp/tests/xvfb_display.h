// An X server of a test's own: Xvfb started as a child process on a display it picks itself.
#pragma once

#include <string>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qx::app::testing {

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

}  // namespace qx::app::testing
