#pragma once
/// \file
/// The browser's wait timer ("TimerAguarde"): a module call shows the wait window, then the
/// module brings up a window of its own and blocks the call until it is closed. One second
/// after the start the timer hides the wait window, so it does not stay over the module's
/// window, and stops itself. It runs in the module window's event loop.

#include <QObject>
#include <QPointer>

class QTimer;

namespace lumetra {

class TfrmAguarde;

class BrowserWaitTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    explicit BrowserWaitTimer(QObject* parent = nullptr);

    /// Starts (or starts again) the second before \p window is hidden.
    void start(TfrmAguarde* window);
    void stop();
    bool isActive() const;

    /// Starts the timer for a scope and stops it at the scope's end: once the module call has
    /// returned, a tick must not hide a wait window shown later for other work.
    class Run
    {
    public:
        Run(BrowserWaitTimer& timer, TfrmAguarde* window) : m_timer(timer) { m_timer.start(window); }
        ~Run() { m_timer.stop(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        BrowserWaitTimer& m_timer;
    };

signals:
    /// The second has passed and the wait window was hidden.
    void fired();

private:
    void tick();

    QTimer* m_timer = nullptr;
    QPointer<TfrmAguarde> m_window;
};

} // namespace lumetra
