#include "UBInfoDLL.h"

#include "MessageService.h"
#include "ModuleCall.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace lumetra {

UBInfoDLL::UBInfoDLL() : BoundModule({LUMETRA_ENTRY_INFO_MAPA, LUMETRA_ENTRY_INFO, LUMETRA_ENTRY_INFO}) {}

bool UBInfoDLL::bind(const QString& path, int selector)
{
    m_selector = selector;
    const size_t slot = static_cast<size_t>(selector - 1);
    const bool ok = m_binding.bind(path, [slot](const ModuleBinding& b) { return b.found(slot); });
    if (!ok && m_binding.result() == BindResult::NotLoaded && QFileInfo(path).isFile())
        showMessage(QString::number(m_binding.loadErrorCode()), QCoreApplication::applicationName(),
                    MsgButtons::Ok, MsgIcon::None);
    return ok;
}

bool UBInfoDLL::call(ModuleStream& output)
{
    return detail::callInfo(m_binding.entry<TInfoFn>(static_cast<size_t>(m_selector - 1)), output);
}

std::optional<QStringList> UBInfoDLL::query(const QString& path, int selector)
{
    UBInfoDLL info;
    if (!info.bind(path, selector))
        return std::nullopt;
    ModuleStream stream;
    info.call(stream);
    info.release();
    return stream.lines();
}

} // namespace lumetra
