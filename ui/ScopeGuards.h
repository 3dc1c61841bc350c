#pragma once
/// \file
/// The three things a step must always put back, whatever way it ends (return, message,
/// exception): a control it disabled, the wait window it showed, and the device record it
/// changed for a module call. Each guard restores in its destructor; none can be copied.

#include "lumetra_module.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <memory>

class QAction;
class QWidget;

namespace lumetra {

class TfrmAguarde;

/// Disables widgets and actions for its lifetime. Each gets back the enabled state it had when
/// the guard took it (a control that was already disabled stays so); a control deleted in the
/// meantime is skipped.
class DisabledWhile
{
public:
    explicit DisabledWhile(QWidget* widget);
    explicit DisabledWhile(QAction* action);
    DisabledWhile(std::initializer_list<QWidget*> widgets);
    DisabledWhile(std::initializer_list<QAction*> actions);
    ~DisabledWhile();
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

    /// Disables one more control under the same guard.
    void add(QWidget* widget);
    void add(QAction* action);

private:
    QList<QPair<QPointer<QWidget>, bool>> m_widgets;
    QList<QPair<QPointer<QAction>, bool>> m_actions;
};

/// Shows the wait window ("Aguarde...") for its lifetime and hides it at the end. While it is
/// up, every message of the message service first hides it, so no box ends up behind a window
/// that stays on top, and shows it again once the box is answered (the work goes on).
/// Nested scopes share the window: only the outermost hides it at its end (an inner scope given
/// another window hides that one at its own end). Scopes end in the reverse order of their start.
class WaitWindowScope
{
public:
    /// window: the wait window to use; nullptr uses `frmAguarde`, creating it when there is none.
    explicit WaitWindowScope(TfrmAguarde* window = nullptr);
    ~WaitWindowScope();
    WaitWindowScope(const WaitWindowScope&) = delete;
    WaitWindowScope& operator=(const WaitWindowScope&) = delete;

    /// The window in use (nullptr once it has been closed by someone else).
    TfrmAguarde* window() const;

private:
    class HidingMessageService;
    std::unique_ptr<HidingMessageService> m_messages;
};

/// Puts an exam's ring count and cone type into the device record for one module call, and the
/// record's own values back at the end. Modules read every instrument parameter from the record,
/// so a stored exam of a 16-ring cone must be shown with 16, not with the workstation's 32.
class DeviceRecordSwap
{
public:
    DeviceRecordSwap(int ringCount, const QString& coneType);
    DeviceRecordSwap(TInfosVK& info, int ringCount, const QString& coneType);
    ~DeviceRecordSwap();
    DeviceRecordSwap(const DeviceRecordSwap&) = delete;
    DeviceRecordSwap& operator=(const DeviceRecordSwap&) = delete;

private:
    TInfosVK& m_info;
    int32_t m_savedRingCount;
    const char* m_savedConeType;
    QByteArray m_coneType; ///< the bytes ConeType points to during the swap
};

} // namespace lumetra
