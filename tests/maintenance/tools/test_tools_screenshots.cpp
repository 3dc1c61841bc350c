// Screenshots of the tools window on a real X server (Xvfb with its window manager), one per
// visible tab and one per page of "Configurações", over a populated workstation, saved under
// LUMETRA_ARTIFACTS_DIR. Each must show the window active, not blank, its enabled buttons readable.
#include "Readability.h"
#include "ScreenshotDisplay.h"
#include "ToolsWorkstation.h"

#include "ClinicLogo.h"
#include "MessageService.h"
#include "tools/UfrmFerramentas.h"

#include <QTabWidget>

using namespace lumetra;
using namespace lumetra::test;

namespace {

void shoot(QWidget& window, const QString& name)
{
    bool active = false;
    QImage shot = grabActive(window, &active);
    // On a loaded machine the first paint can reach the screen late; a window that stays blank
    // still fails below.
    for (int tries = 0; tries < 10 && distinctColours(shot) < 3; ++tries) {
        settle(500);
        shot = grabFrame(window);
    }
    EXPECT_TRUE(active) << name.toStdString();
    EXPECT_GE(distinctColours(shot), 3) << name.toStdString() << " came out blank";
    QList<TextReadability> enabled;
    for (const TextReadability& r : buttonReadability(window, shot, window.frameGeometry().topLeft()))
        if (const QWidget* b = window.findChild<QWidget*>(r.control); !b || b->isEnabled())
            enabled << r;
    EXPECT_EQ(unreadable(enabled).join("; ").toStdString(), "") << name.toStdString();
    saveArtifact(shot, name);
}

} // namespace

TEST(ToolsScreenshots, EveryTab)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);
    ToolsWorkstation w;
    w.populate(2, 1);
    QImage logo(QSize(100, 60), QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    ASSERT_TRUE(saveClinicLogo(logo, clinicLogoPath(w.rootDir)));

    TfrmFerramentas window(*w.settings, *w.dm,
                           {"Axial", "Simples", "1", "1.0.0.0", "Topografia", "Assistente", "4", "2.1.0.0"});
    window.show();
    auto* tabs = window.findChild<QTabWidget*>("pgcFerramentas");
    const QStringList names = {"modulos", "aplicativos", "clinica", "configuracoes", "banco-de-dados"};
    for (int i = 0; i < names.size(); ++i) {
        tabs->setCurrentIndex(i);
        if (i == 3) {
            auto* inner = window.findChild<QTabWidget*>("pgcConfiguracoes");
            const QStringList pages = {"mapas", "captura", "exames"};
            for (int p = 0; p < pages.size(); ++p) {
                inner->setCurrentIndex(p);
                shoot(window, QStringLiteral("tools-configuracoes-%1.png").arg(pages[p]));
            }
            continue;
        }
        shoot(window, QStringLiteral("tools-%1.png").arg(names[i]));
    }
    window.close();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(" | ").toStdString();
}
