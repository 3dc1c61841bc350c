#include "ErrorHandler.h"

#include "ConvertError.h"
#include "MessageService.h"

namespace lumetra {

QString exceptionText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const EConvertError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Ocorreu um erro inesperado.");
}

void showException(std::exception_ptr error)
{
    showMessage(exceptionText(error), QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
}

TBApplication::TBApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TBApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

} // namespace lumetra
