#pragma once
/// \file
/// Context help: F1 anywhere opens the help page of the active window's context, an HTML page
/// under "ajuda/" in the program's directory. Windows name their context with the dynamic
/// property "helpContext" (the main window's is 1); a window without one uses its parent's.

#include <QObject>
#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace lumetra {

/// The messages of a link that cannot be followed, naming what the user can open by hand.
QString helpPageMissingMessage(const QString& page);
QString helpPageNotOpenedMessage(const QString& page);
QString siteNotOpenedMessage(const QString& address);
QString siteNotWebAddressMessage(const QString& address);

class HelpService : public QObject
{
    Q_OBJECT
public:
    /// helpDir: the "ajuda" directory. helpCommand answers, when help is asked for, a command
    /// that opens a page given as its last argument, or empty for the desktop's browser.
    HelpService(QString helpDir, std::function<QString()> helpCommand, QObject* parent = nullptr);

    /// The page of a context: "topico<N>.html" when it exists, else the index "AjudaPrincipal.html".
    QString pageFor(int context) const;
    /// The context of a window (its own or its nearest parent's "helpContext"); 1 when none.
    static int contextOf(const QWidget* window);
    /// Opens the page of the context. A page that is missing, or that no command or browser
    /// could open, is named in a message, so the user can open it by hand.
    void showHelp(int context);

    /// The maker's site (setting OPCOES/SITE): only http and https addresses are opened; without
    /// an address, the local page fallbackPage. An address or page that cannot be opened is
    /// named in a message.
    void openWebAddress(const QString& address, const QString& fallbackPage);

    /// How a page is opened (tests record it instead).
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<bool(const QString& page)> openPage;
    std::function<bool(const QUrl& address)> openUrl;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_helpDir;
    std::function<QString()> m_helpCommand;
};

} // namespace lumetra
