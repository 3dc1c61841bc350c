#include "TestApp.h"
#include "UfrmPrincipal.h"
#include "WindowOpener.h"

#include "MessageService.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct RecordingOpener : UnavailableWindowOpener
{
    QStringList opened;
    QStringList toolsModuleList;
    void openBrowser(const std::function<MapToolbarModel()>&) override { opened << "browser"; }
    void openTools(const QStringList& moduleList) override
    {
        opened << "tools";
        toolsModuleList = moduleList;
    }
    void openAbout() override { opened << "about"; }
};

void click(TfrmPrincipal& w, const char* name)
{
    auto* button = w.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

} // namespace

TEST(Principal, BrowserRefusedWithoutDoctors)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    RecordingOpener opener;
    int doctors = 0;
    PrincipalServices services;
    services.opener = &opener;
    services.countMedicos = [&] { return doctors; };
    auto* w = new TfrmPrincipal(services);

    click(*w, "btnBrowser");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text, QStringLiteral("Será necessário cadastrar um médico antes de utilizar o navegador."));
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Informação"));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Information);
    EXPECT_TRUE(opener.opened.isEmpty());

    doctors = 2;
    click(*w, "btnBrowser");
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(opener.opened, QStringList{"browser"});
    delete w;
}

TEST(Principal, WindowsOfLaterVersionsSayTheyAreNotAvailable)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    RecordingOpener opener;
    PrincipalServices services;
    services.opener = &opener;
    auto* w = new TfrmPrincipal(services);
    for (const char* name : {"btnDoctor", "btnCalibration", "btnBackup"})
        click(*w, name);
    EXPECT_EQ(recorder.texts(), QStringList(3, kNotAvailableMessage));
    click(*w, "btnTools");
    w->imgSobreClick();
    EXPECT_EQ(opener.opened, (QStringList{"tools", "about"}));
    delete w;
}

TEST(Principal, ButtonsCarryTheirCaptionsAndShortcuts)
{
    testApp();
    TfrmPrincipal w{PrincipalServices{}};
    EXPECT_EQ(w.size(), QSize(800, 600));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    struct Row { const char* name; const char* caption; };
    const Row rows[] = {{"btnBrowser", "&Navegador"}, {"btnDoctor", "&Médicos"},   {"btnCalibration", "&Calibração"},
                        {"btnTools", "&Ferramentas"}, {"btnBackup", "&Backup"},     {"btnHelp", "A&juda"},
                        {"btnExit", "&Sair"}};
    for (const Row& r : rows) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(r.name));
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(r.caption));
    }
}

TEST(Principal, ClosingRestoresTheUserFormatsAndClearsTheGlobal)
{
    testApp();
    QStringList calls;
    PrincipalServices services;
    services.restoreUserFormats = [&] { calls << "formats"; };
    services.releaseGlobals = [&] { calls << "globals"; };
    services.restoreScreen = [&] { calls << "screen"; };
    frmPrincipal = new TfrmPrincipal(services);
    frmPrincipal->show();
    click(*frmPrincipal, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmPrincipal, nullptr);
    EXPECT_EQ(calls, (QStringList{"formats", "globals", "screen"}));
}
