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
    /// then on. Call first in main, before any thread exists. A blocked mask is inherited
    /// across exec: programs started detached (help viewer, commands of the settings) get the
    /// two unblocked again in the forked child; QProcess::start does not fork that way, so
    /// its callers pass unblockInChild as the child process modifier.
    static void blockInProcess();
    /// Unblocks the two signals in the calling thread (async-signal-safe: for a forked child).
    static void unblockInChild();

    /// onSignal runs in the event loop when either signal arrives.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> m_onSignal;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumetra
