#include "ScopeGuards.h"

#include "Globals.h"
#include "MessageService.h"
#include "TextCodec.h"
#include "UfrmAguarde.h"

#include <QAction>
#include <QWidget>

namespace lumetra {

// ---------------------------------------------------------------- DisabledWhile

DisabledWhile::DisabledWhile(QWidget* widget)
{
    add(widget);
}

DisabledWhile::DisabledWhile(QAction* action)
{
    add(action);
}

DisabledWhile::DisabledWhile(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        add(w);
}

DisabledWhile::DisabledWhile(std::initializer_list<QAction*> actions)
{
    for (QAction* a : actions)
        add(a);
}

void DisabledWhile::add(QWidget* widget)
{
    if (!widget)
        return;
    // isEnabled() would report a parent's state; the control's own flag is what comes back.
    m_widgets.append({widget, !widget->testAttribute(Qt::WA_ForceDisabled)});
    widget->setEnabled(false);
}

void DisabledWhile::add(QAction* action)
{
    if (!action)
        return;
    m_actions.append({action, action->isEnabled()});
    action->setEnabled(false);
}

DisabledWhile::~DisabledWhile()
{
    // Last taken, first given back: a control taken twice ends as it was before the first.
    for (auto it = m_actions.crbegin(); it != m_actions.crend(); ++it)
        if (it->first)
            it->first->setEnabled(it->second);
    for (auto it = m_widgets.crbegin(); it != m_widgets.crend(); ++it)
        if (it->first)
            it->first->setEnabled(it->second);
}

// ---------------------------------------------------------------- WaitWindowScope

namespace {
int g_waitDepth = 0;
QPointer<TfrmAguarde> g_outerWaitWindow; ///< the window of the outermost scope
} // namespace

/// Stands in front of the message service while the wait window is up.
class WaitWindowScope::HidingMessageService : public MessageService
{
public:
    explicit HidingMessageService(TfrmAguarde* window) : m_window(window), m_previous(&messages()) {}

    MsgAnswer show(const Message& message) override
    {
        const bool wasVisible = m_window && m_window->isVisible();
        if (wasVisible)
            m_window->hide();
        const MsgAnswer answer = m_previous->show(message);
        if (wasVisible && m_window)
            m_window->showNow();
        return answer;
    }

    QPointer<TfrmAguarde> m_window;
    MessageService* m_previous;
    bool m_outermost = false;
};

WaitWindowScope::WaitWindowScope(TfrmAguarde* window)
{
    if (!window) {
        if (!frmAguarde)
            frmAguarde = new TfrmAguarde();
        window = frmAguarde;
    }
    m_messages = std::make_unique<HidingMessageService>(window);
    m_messages->m_outermost = g_waitDepth++ == 0;
    if (m_messages->m_outermost) {
        g_outerWaitWindow = window;
        setMessageService(m_messages.get());
    }
    window->showNow();
}

WaitWindowScope::~WaitWindowScope()
{
    --g_waitDepth;
    if (m_messages->m_outermost)
        setMessageService(m_messages->m_previous);
    // An inner scope leaves the outer one's window up; a window of its own goes.
    if (m_messages->m_window && (m_messages->m_outermost || m_messages->m_window != g_outerWaitWindow))
        m_messages->m_window->hide();
}

TfrmAguarde* WaitWindowScope::window() const
{
    return m_messages->m_window;
}

// ---------------------------------------------------------------- DeviceRecordSwap

DeviceRecordSwap::DeviceRecordSwap(int ringCount, const QString& coneType)
    : DeviceRecordSwap(DeviceInfo, ringCount, coneType)
{
}

DeviceRecordSwap::DeviceRecordSwap(TInfosVK& info, int ringCount, const QString& coneType)
    : m_info(info), m_savedRingCount(info.RingCount), m_savedConeType(info.ConeType),
      m_coneType(toWin1252(coneType))
{
    m_info.RingCount = ringCount;
    m_info.ConeType = m_coneType.isEmpty() ? nullptr : m_coneType.constData();
}

DeviceRecordSwap::~DeviceRecordSwap()
{
    m_info.RingCount = m_savedRingCount;
    // A publish of the settings during the swap replaced the text the saved pointer pointed to
    // and set the field itself: the published value then stands.
    const char* ours = m_coneType.isEmpty() ? nullptr : m_coneType.constData();
    if (m_info.ConeType == ours)
        m_info.ConeType = m_savedConeType;
}

} // namespace lumetra
