// The program starts on a fresh workstation, shows its main window and its about window, and
// ends with "Sair".
#include "RoadDriver.h"

namespace lumetra::road {
namespace {

void start(Driver& d)
{
    QWidget* main = d.mainWindow();
    d.shot(QStringLiteral("principal"), main);
    // The about window is modal: the step goes on inside its loop.
    d.click(main, QStringLiteral("imgSobre"));
    QWidget* about = d.window(QStringLiteral("frmSobre"));
    d.shot(QStringLiteral("sobre"), about);
    d.click(about, QStringLiteral("btnFechar"));
    d.expect(d.waitUntil([&] { return !d.findWindow(QStringLiteral("frmSobre")); }, 5000),
             QStringLiteral("a janela Sobre não fechou"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("start", start);
} // namespace lumetra::road
