#pragma once
// A private X server for screenshot tests. Xvfb picks a free display itself (-displayfd), so
// parallel test processes never race for a display number, and stale lock files left by an
// earlier run do not matter. The server is stopped when the object goes.
//
// With WindowManager::IfInstalled a light window manager (openbox) runs on the server as well,
// as on a workstation: windows get frames, focus and activation from it, and a dialog that
// only looks right without one (a style leaking from its parent, a window never painted
// before it is exposed) shows its fault in the screenshot.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>

namespace lumetra::test {

enum class WindowManager { None, IfInstalled };

class XvfbServer
{
public:
    /// Starts Xvfb with one screen of the given geometry ("1280x1024x24"), and the window
    /// manager when asked and installed.
    explicit XvfbServer(const QString& screen = QStringLiteral("1280x1024x24"),
                        WindowManager wm = WindowManager::None)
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
        while (!out.contains('\n') && m_process.state() == QProcess::Running &&
               m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(number);
        else
            stop();
        if (started() && wm == WindowManager::IfInstalled)
            startWindowManager();
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool started() const { return !m_display.isEmpty(); }
    /// ":N", empty when the server did not start.
    QString display() const { return m_display; }
    /// The window manager running on the server ("openbox"), empty when none runs.
    QString windowManager() const { return m_wm.state() == QProcess::Running ? m_wmName : QString(); }

    void stop()
    {
        for (QProcess* p : {&m_wm, &m_process}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(1000);
            }
        }
    }

private:
    void startWindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        m_wm.setProcessEnvironment(env);
        m_wm.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // The start-up command runs once openbox manages the screen: its line on openbox's own
        // output says the manager is ready, so no window is mapped before it can be framed.
        m_wm.setProcessChannelMode(QProcess::SeparateChannels);
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                             QStringLiteral("echo lumetra-wm-ready")});
        if (!m_wm.waitForStarted(3000))
            return;
        QByteArray out;
        while (!out.contains("lumetra-wm-ready") && m_wm.state() == QProcess::Running &&
               m_wm.waitForReadyRead(10000))
            out += m_wm.readAllStandardOutput();
        if (out.contains("lumetra-wm-ready"))
            m_wmName = QStringLiteral("openbox");
        else if (m_wm.state() != QProcess::NotRunning) {
            m_wm.kill();
            m_wm.waitForFinished(1000);
        }
    }

    QProcess m_process;
    QProcess m_wm;
    QString m_display;
    QString m_wmName;
};

} // namespace lumetra::test
