#pragma once
/// \file
/// The one message service every window and business object shows its messages through.
/// The program installs a widget implementation; tests install RecordingMessageService to
/// read the texts that were shown and to answer the questions.

#include <QList>
#include <QString>

#include <optional>

namespace lumetra {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct Message
{
    Message() = default;
    Message(QString text_, QString caption_, MsgButtons buttons_ = MsgButtons::Ok,
            MsgIcon icon_ = MsgIcon::Information, std::optional<MsgAnswer> defaultAnswer_ = std::nullopt)
        : text(std::move(text_)), caption(std::move(caption_)), buttons(buttons_), icon(icon_),
          defaultAnswer(defaultAnswer_)
    {
    }

    QString text;
    QString caption;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::Information;
    /// The button Enter presses; unset means safeDefault(buttons).
    std::optional<MsgAnswer> defaultAnswer;
};

/// The answer that changes nothing: "Não" of Yes/No, "Cancelar" where there is one, else OK.
/// A question defaults to it, so that Enter pressed out of habit deletes or overwrites nothing.
MsgAnswer safeDefault(MsgButtons buttons);

class MessageService
{
public:
    virtual ~MessageService() = default;
    /// Shows the message modally and returns the button the user chose.
    virtual MsgAnswer show(const Message& message) = 0;
};

/// The service in use: the one installed last, or a console service writing to stderr
/// (used by the command-line tool) when none was installed.
MessageService& messages();
/// Installs a service (not owned); nullptr returns to the console service.
void setMessageService(MessageService* service);

/// Told of every message showMessage shows, before the service shows it (the support log).
using MessageObserver = void (*)(const Message& message);
/// Installs the observer; nullptr removes it.
void setMessageObserver(MessageObserver observer);

/// Shorthand for messages().show({...}), told to the observer first.
MsgAnswer showMessage(const QString& text, const QString& caption, MsgButtons buttons = MsgButtons::Ok,
                      MsgIcon icon = MsgIcon::Information);

/// Writes each message to stderr and answers Ok, or Yes for a question.
class ConsoleMessageService : public MessageService
{
public:
    MsgAnswer show(const Message& message) override;
};

/// Records every message; answers from a queue (then Ok / Yes by default).
class RecordingMessageService : public MessageService
{
public:
    MsgAnswer show(const Message& message) override;

    QList<Message> shown;
    QList<MsgAnswer> answers; ///< consumed front first
    MsgAnswer defaultAnswer = MsgAnswer::Ok;

    QStringList texts() const;
};

/// Installs a service for the lifetime of the guard (tests).
class ScopedMessageService
{
public:
    explicit ScopedMessageService(MessageService* service);
    ~ScopedMessageService();
    ScopedMessageService(const ScopedMessageService&) = delete;
    ScopedMessageService& operator=(const ScopedMessageService&) = delete;

private:
    MessageService* m_previous;
};

} // namespace lumetra
