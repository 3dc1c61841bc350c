#include "WindowOpener.h"

#include "MessageService.h"

namespace lumetra {

void UnavailableWindowOpener::notAvailable()
{
    showMessage(kNotAvailableMessage, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace lumetra
