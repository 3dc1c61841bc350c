#include "WidgetMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace lumetra {

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgAnswer WidgetMessageService::show(const Message& message)
{
    QMessageBox box(boxIcon(message.icon), message.caption, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // The splash and the wait window stay on top; a message shown while one is up must not end
    // up behind it.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            break;
        }
    }
    // Portuguese button texts whatever the desktop's language is.
    struct Choice
    {
        QMessageBox::ButtonRole role;
        const char* text;
        MsgAnswer answer;
    };
    QList<Choice> choices;
    switch (message.buttons) {
    case MsgButtons::Ok:
        choices = {{QMessageBox::AcceptRole, "OK", MsgAnswer::Ok}};
        break;
    case MsgButtons::OkCancel:
        choices = {{QMessageBox::AcceptRole, "OK", MsgAnswer::Ok},
                   {QMessageBox::RejectRole, "Cancelar", MsgAnswer::Cancel}};
        break;
    case MsgButtons::YesNo:
        choices = {{QMessageBox::YesRole, "Sim", MsgAnswer::Yes},
                   {QMessageBox::NoRole, "Não", MsgAnswer::No}};
        break;
    case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::YesRole, "Sim", MsgAnswer::Yes},
                   {QMessageBox::NoRole, "Não", MsgAnswer::No},
                   {QMessageBox::RejectRole, "Cancelar", MsgAnswer::Cancel}};
        break;
    }
    QList<QAbstractButton*> buttons;
    for (const Choice& c : choices)
        buttons.append(box.addButton(QString::fromUtf8(c.text), c.role));
    const MsgAnswer preferred = message.defaultAnswer.value_or(safeDefault(message.buttons));
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].answer == preferred)
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons[i]));
    // Esc is the answer that changes nothing ("Não" of a Yes/No question).
    if (message.buttons != MsgButtons::Ok)
        box.setEscapeButton(buttons.last());
    box.exec();
    const int chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0) // closed with the title bar
        return message.buttons == MsgButtons::YesNo ? MsgAnswer::No
               : message.buttons == MsgButtons::Ok  ? MsgAnswer::Ok
                                                    : MsgAnswer::Cancel;
    return choices[chosen].answer;
}

} // namespace lumetra
