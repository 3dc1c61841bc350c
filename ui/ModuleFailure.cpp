/*
 * Composes the failure message and reports it twice, first to the log with the raw path and
 * action, then to the user. Both take the module's name from displayName, so a log entry can be
 * matched to the message.
 */
#include "ModuleFailure.h"

#include "MessageService.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace lumetra {

Q_LOGGING_CATEGORY(lcModules, "lumetra.modules")

namespace {
QString displayName(const QString& moduleName, const QString& path)
{
    // A name of blanks counts as missing: with path "/maps/axial.so" the result is "axial.so".
    if (!moduleName.trimmed().isEmpty())
        return moduleName.trimmed();
    const QString file = QFileInfo(path).fileName();
    return file.isEmpty() ? QStringLiteral("desconhecido") : file;
}
} // namespace

QString moduleFailureText(const QString& moduleName, const QString& action, const QString& path,
                          const QString& detail)
{
    // Both values go in with one arg() call, so a "%2" inside the action text is not replaced.
    QString text = QStringLiteral("Não foi possível %1: o módulo \"%2\" não pôde ser usado.")
                       .arg(action.trimmed(), displayName(moduleName, path));
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral("\n") + detail.trimmed();
    return text;
}

void reportModuleFailure(const QString& moduleName, const QString& action, const QString& path,
                         const QString& detail)
{
    qCWarning(lcModules).noquote() << "module" << displayName(moduleName, path) << "path" << path << "action"
                                   << action << "detail" << detail;
    showMessage(moduleFailureText(moduleName, action, path, detail), QStringLiteral("Erro"), MsgButtons::Ok,
                MsgIcon::Error);
}

} // namespace lumetra
