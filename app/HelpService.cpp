#include "HelpService.h"

#include "MessageService.h"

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
    openUrl = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
}

QString helpPageMissingMessage(const QString& page)
{
    return QStringLiteral("A página de ajuda não foi encontrada:\n%1").arg(QDir::toNativeSeparators(page));
}

QString helpPageNotOpenedMessage(const QString& page)
{
    return QStringLiteral("Não foi possível abrir a ajuda: nenhum navegador pôde abrir a página.\n"
                          "Abra-a no navegador: %1")
        .arg(QDir::toNativeSeparators(page));
}

QString siteNotOpenedMessage(const QString& address)
{
    return QStringLiteral("Não foi possível abrir o site: nenhum navegador pôde abrir o endereço.\n"
                          "Endereço: %1")
        .arg(address);
}

QString siteNotWebAddressMessage(const QString& address)
{
    return QStringLiteral("O endereço do site configurado não é um endereço da web (http ou https):\n%1")
        .arg(address);
}

namespace {
void linkFailed(const QString& text)
{
    showMessage(text, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
}
} // namespace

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
    if (!QFileInfo::exists(page)) {
        linkFailed(helpPageMissingMessage(page));
        return;
    }
    const QString command = m_helpCommand ? m_helpCommand().trimmed() : QString();
    bool opened = false;
    if (!command.isEmpty()) {
        QStringList parts = QProcess::splitCommand(command);
        if (!parts.isEmpty()) {
            const QString program = parts.takeFirst();
            parts.append(page);
            opened = startDetached(program, parts);
        }
    } else {
        opened = openPage(page);
    }
    if (!opened)
        linkFailed(helpPageNotOpenedMessage(page));
}

void HelpService::openWebAddress(const QString& address, const QString& fallbackPage)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) {
        if (!QFileInfo::exists(fallbackPage))
            linkFailed(helpPageMissingMessage(fallbackPage));
        else if (!openPage(fallbackPage))
            linkFailed(helpPageNotOpenedMessage(fallbackPage));
        return;
    }
    const QUrl url(trimmed);
    // Only web addresses: the setting must not become a way to start programs.
    if (!url.isValid() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http"))) {
        linkFailed(siteNotWebAddressMessage(trimmed));
        return;
    }
    if (!openUrl(url))
        linkFailed(siteNotOpenedMessage(trimmed));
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
