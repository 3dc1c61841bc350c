#include "browser/BrowserWaitTimer.h"

#include "UfrmAguarde.h"

#include <QTimer>

namespace lumetra {

BrowserWaitTimer::BrowserWaitTimer(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("BrowserWaitTimer"));
    m_timer->setObjectName(QStringLiteral("TimerAguarde"));
    m_timer->setInterval(kIntervalMs);
    m_timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the second is what the wait window is promised.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &BrowserWaitTimer::tick);
}

void BrowserWaitTimer::start(TfrmAguarde* window)
{
    m_window = window;
    m_timer->start();
}

void BrowserWaitTimer::stop()
{
    m_timer->stop();
    m_window = nullptr;
}

bool BrowserWaitTimer::isActive() const
{
    return m_timer->isActive();
}

void BrowserWaitTimer::tick()
{
    m_timer->stop();
    if (m_window)
        m_window->hide();
    m_window = nullptr;
    emit fired();
}

} // namespace lumetra
