#pragma once
/// \file
/// The message service of the running program: modal QMessageBox windows with the caption,
/// buttons and icon each message asks for.

#include "MessageService.h"

class QWidget;

namespace lumetra {

class WidgetMessageService : public MessageService
{
public:
    MsgAnswer show(const Message& message) override;
};

} // namespace lumetra
