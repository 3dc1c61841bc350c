#pragma once
/// \file
/// Ending the session (SIGTERM) or an interrupt (SIGINT) closes the main window as "Sair"
/// does, so the user's regional settings come back and the database is closed normally.
///
/// The two signals are blocked in every thread from the start of main and read from a signal
/// descriptor by the event loop; no handler ever runs. The database engine installs handlers
/// of its own, and a signal that reaches the process through a handler leaves its detach
/// spinning for ever at the end of the run.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace lumetra {

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    /// Blocks SIGTERM and SIGINT in the calling thread, and so in every thread it starts from
    /// then on. Call first in main, before any thread exists. (Programs started through
    /// QProcess get a clear signal mask.)
    static void blockInProcess();

    /// onSignal runs in the event loop when either signal arrives.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> m_onSignal;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumetra
