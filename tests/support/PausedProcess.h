#pragma once
// A child process stopped at one point of its work by the test switch (LUMETRA_TEST_PAUSE,
// honoured under LUMETRA_TEST_MARKER=1), for the tests that kill it there.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

namespace lumetra::test {

/// Starts program and waits until it says it has stopped at point; false (with what it said)
/// when it ended or took a minute without getting there.
inline bool startPausedAt(QProcess& p, const QString& program, const QStringList& arguments,
                          const char* point, QByteArray* said = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_TEST_MARKER"), QStringLiteral("1"));
    env.insert(QStringLiteral("LUMETRA_TEST_PAUSE"), QString::fromLatin1(point));
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardError);
    p.start(program, arguments);
    QByteArray err;
    while (!err.contains("lumetra: pausa") && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    if (said)
        *said = err;
    return err.contains(QByteArray("lumetra: pausa ") + point);
}

/// Ends the paused child as a power cut would: SIGKILL, nothing of its own runs.
inline void killNow(QProcess& p)
{
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
}

} // namespace lumetra::test
