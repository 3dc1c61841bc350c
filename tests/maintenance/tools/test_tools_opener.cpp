// "Ferramentas" of the main window: the program's window opener shows the tools window modally
// over the program's settings and database, with the module list it is handed.
#include "TestApp.h"
#include "ToolsWorkstation.h"

#include "MessageService.h"
#include "Program.h"
#include "tools/UfrmFerramentas.h"

#include <QTimer>
#include <QTreeWidget>

using namespace lumetra;
using namespace lumetra::test;

TEST(ToolsOpener, FerramentasOpensTheToolsWindowModally)
{
    testApp();
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);
    ToolsWorkstation w;
    // The program owns the settings object of the run, as after its start-up.
    Settings = w.settings.release();
    {
        Program program(*w.dm, w.ws);
        QString seen;
        int modules = -1;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* window = qobject_cast<TfrmFerramentas*>(QApplication::activeModalWidget());
            if (!window)
                return;
            poll.stop();
            seen = window->windowTitle();
            modules = window->findChild<QTreeWidget*>("lvwModulos")->topLevelItemCount();
            window->btnCancelarClick();
        });
        poll.start();
        QTimer::singleShot(10000, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        program.services().opener->openTools({"Axial", "Simples", "1", "1.0.0.0"});
        EXPECT_EQ(seen, "Ferramentas");
        EXPECT_EQ(modules, 1);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(" | ").toStdString();
    }
    EXPECT_EQ(Settings, nullptr);
}
