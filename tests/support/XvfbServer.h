#pragma once
// A private X server for screenshot tests. Xvfb picks a free display itself (-displayfd), so
// parallel test processes never race for a display number, and stale lock files left by an
// earlier run do not matter. The server is stopped when the object goes.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>

namespace lumetra::test {

class XvfbServer
{
public:
    /// Starts Xvfb with one screen of the given geometry ("1280x1024x24").
    explicit XvfbServer(const QString& screen = QStringLiteral("1280x1024x24"))
    {
        // A test program that dies takes its server with it.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_process.waitForStarted(3000))
            return; // no Xvfb on this machine
        QByteArray out;
        // Xvfb writes the display number once it accepts connections.
        while (!out.contains('\n') && m_process.state() == QProcess::Running && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(number);
        else
            stop();
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool started() const { return !m_display.isEmpty(); }
    /// ":N", empty when the server did not start.
    QString display() const { return m_display; }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace lumetra::test
