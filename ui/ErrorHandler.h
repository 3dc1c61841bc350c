#pragma once
/// \file
/// The application's general error handler. An exception that escapes an event handler is
/// shown in an error box through the message service and the program goes on; nothing of the
/// interrupted operation is retried.

#include <QApplication>
#include <QString>
#include <exception>

namespace lumetra {

/// The text the user sees for an exception: the conversion error's own text, what() of any
/// other std::exception, a fixed text for anything else.
QString exceptionText(std::exception_ptr error);

/// Shows the exception in an error box (caption "Erro", error icon, OK).
void showException(std::exception_ptr error);

/// Runs a piece of work under the handler; true when it finished without an exception.
template <typename Work> bool runGuarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

/// QApplication whose event delivery goes through the general error handler.
class TBApplication : public QApplication
{
public:
    TBApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace lumetra
