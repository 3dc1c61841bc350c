#pragma once
/// \file
/// The one way a window reports a measurement module that cannot be bound or that fails: one
/// message that names the module and what could not be done, in words the clinic understands.
/// The module's path and the technical detail go to the program's log (the "lumetra.modules"
/// category of Qt's message log, stderr unless the program installs another handler), where
/// support reads them; the message shows the detail too when there is one.

#include <QString>

namespace lumetra {

/// The text of the message: "Não foi possível <action>: o módulo "<moduleName>" não pôde ser
/// usado." and, on a line of its own, the detail when given. moduleName falls back to the file
/// name of path, then to "desconhecido".
QString moduleFailureText(const QString& moduleName, const QString& action, const QString& path,
                          const QString& detail = {});

/// Logs the module, its path, the action and the detail, then shows moduleFailureText through
/// the message service (caption "Erro", error icon, OK).
void reportModuleFailure(const QString& moduleName, const QString& action, const QString& path,
                         const QString& detail = {});

} // namespace lumetra
