#include "MessageService.h"

#include <cstdio>

namespace lumetra {

namespace {
ConsoleMessageService g_console;
MessageService* g_service = nullptr;
MessageObserver g_observer = nullptr;
} // namespace

void setMessageObserver(MessageObserver observer)
{
    g_observer = observer;
}

MessageService& messages()
{
    return g_service ? *g_service : g_console;
}

void setMessageService(MessageService* service)
{
    g_service = service;
}

MsgAnswer showMessage(const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon)
{
    const Message message{text, caption, buttons, icon};
    if (g_observer)
        g_observer(message);
    return messages().show(message);
}

MsgAnswer ConsoleMessageService::show(const Message& message)
{
    // Texts break lines with "\r", "\n\r" or "\r\n", as message boxes accept; a terminal would
    // overwrite the line at a lone "\r".
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(message.caption), qUtf8Printable(text));
    switch (message.buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Yes;
    default:
        return MsgAnswer::Ok;
    }
}

MsgAnswer RecordingMessageService::show(const Message& message)
{
    shown.append(message);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

QStringList RecordingMessageService::texts() const
{
    QStringList out;
    for (const Message& m : shown)
        out.append(m.text);
    return out;
}

ScopedMessageService::ScopedMessageService(MessageService* service) : m_previous(g_service)
{
    g_service = service;
}

ScopedMessageService::~ScopedMessageService()
{
    g_service = m_previous;
}

} // namespace lumetra
