#pragma once
/// \file
/// Context help: F1 anywhere opens the help page of the active window's context, an HTML page
/// under "ajuda/" in the program's directory. Windows name their context with the dynamic
/// property "helpContext" (the main window's is 1); a window without one uses its parent's.

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace lumetra {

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
    /// Opens the page of the context. A command that cannot start fails silently.
    void showHelp(int context);

    /// How a page is opened (tests record it instead).
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<bool(const QString& page)> openPage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_helpDir;
    std::function<QString()> m_helpCommand;
};

} // namespace lumetra
