#include "WindowOpener.h"

#include "MessageService.h"

namespace lumetra {

QString notAvailableMessage(const QString& function)
{
    return QStringLiteral("A função \"%1\" ainda não está disponível nesta versão.").arg(function);
}

void UnavailableWindowOpener::notAvailable(const QString& function)
{
    showMessage(notAvailableMessage(function), QStringLiteral("Informação"), MsgButtons::Ok,
                MsgIcon::Information);
}

} // namespace lumetra
