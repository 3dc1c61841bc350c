#include "HelpService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace lumetra {

HelpService::HelpService(QString helpDir, std::function<QString()> helpCommand, QObject* parent)
    : QObject(parent), m_helpDir(std::move(helpDir)), m_helpCommand(std::move(helpCommand))
{
    startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    openPage = [](const QString& page) { return QDesktopServices::openUrl(QUrl::fromLocalFile(page)); };
}

QString HelpService::pageFor(int context) const
{
    const QDir dir(m_helpDir);
    const QString topic = dir.filePath(QStringLiteral("topico%1.html").arg(context));
    if (QFileInfo::exists(topic))
        return topic;
    return dir.filePath(QStringLiteral("AjudaPrincipal.html"));
}

int HelpService::contextOf(const QWidget* window)
{
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        bool ok = false;
        const int context = w->property("helpContext").toInt(&ok);
        if (ok && context > 0)
            return context;
    }
    return 1;
}

void HelpService::showHelp(int context)
{
    const QString page = pageFor(context);
    const QString command = m_helpCommand ? m_helpCommand().trimmed() : QString();
    if (!command.isEmpty()) {
        QStringList parts = QProcess::splitCommand(command);
        if (parts.isEmpty())
            return;
        const QString program = parts.takeFirst();
        parts.append(page);
        (void)startDetached(program, parts);
        return;
    }
    (void)openPage(page);
}

bool HelpService::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        watched->isWidgetType()) {
        showHelp(contextOf(QApplication::activeWindow() ? QApplication::activeWindow()
                                                         : static_cast<QWidget*>(watched)->window()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumetra
