#pragma once
/// \file
/// Ending the session (SIGTERM) or an interrupt (SIGINT) closes the main window as "Sair"
/// does, so the user's regional settings come back and the database is closed normally.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace lumetra {

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    /// onSignal runs in the event loop, never in the signal handler.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// Installs the handlers, replacing any installed before. The database engine takes both
    /// signals for itself when it first loads, so the program installs them again after that.
    void install();

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace lumetra
