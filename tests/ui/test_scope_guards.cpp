// The scope guards put back what a step changed on every way out of the step, and the module
// failure report names the module and the action, with the path in the log only.
#include "TestApp.h"

#include "Globals.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "ModuleFailure.h"
#include "ScopeGuards.h"
#include "UfrmAguarde.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace lumetra;

namespace {

/// The ways a step ends: each runs the step body under a guard and leaves the scope.
enum class Exit { Normal, EarlyReturn, Exception, AfterMessage };

const char* exitName(Exit e)
{
    switch (e) {
    case Exit::Normal:
        return "normal";
    case Exit::EarlyReturn:
        return "early return";
    case Exit::Exception:
        return "exception";
    case Exit::AfterMessage:
        return "after a message";
    }
    return "?";
}

const Exit kExits[] = {Exit::Normal, Exit::EarlyReturn, Exit::Exception, Exit::AfterMessage};

/// Runs `inside` under a guard made by `makeGuard`, leaving by `how`; exceptions are caught here
/// as the general error handler would.
template <typename Guard>
void runStep(Exit how, const std::function<Guard*()>& makeGuard, const std::function<void()>& inside)
{
    try {
        std::unique_ptr<Guard> guard(makeGuard());
        inside();
        if (how == Exit::EarlyReturn)
            return;
        if (how == Exit::AfterMessage)
            showMessage(QStringLiteral("Falhou."), QStringLiteral("Erro"));
        if (how == Exit::Exception)
            throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
}

} // namespace

TEST(ScopeGuards, DisabledWhileGivesEachControlItsOwnStateBackOnEveryExit)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    struct Row
    {
        bool buttonEnabled;
        bool actionEnabled;
    };
    for (Exit how : kExits) {
        for (Row row : {Row{true, true}, Row{false, true}, Row{true, false}}) {
            SCOPED_TRACE(testing::Message() << exitName(how) << " button " << row.buttonEnabled << " action "
                                            << row.actionEnabled);
            QWidget window;
            auto* button = new QPushButton(&window);
            auto* other = new QPushButton(&window);
            QAction action;
            button->setEnabled(row.buttonEnabled);
            action.setEnabled(row.actionEnabled);
            runStep<DisabledWhile>(
                how,
                [&] {
                    auto* g = new DisabledWhile({button, other});
                    g->add(&action);
                    return g;
                },
                [&] {
                    EXPECT_FALSE(button->isEnabled());
                    EXPECT_FALSE(other->isEnabled());
                    EXPECT_FALSE(action.isEnabled());
                });
            EXPECT_EQ(button->isEnabled(), row.buttonEnabled);
            EXPECT_TRUE(other->isEnabled());
            EXPECT_EQ(action.isEnabled(), row.actionEnabled);
        }
    }
}

TEST(ScopeGuards, DisabledWhileNestedAndWithADisabledParentOrADeletedControl)
{
    testApp();
    QWidget window;
    auto* button = new QPushButton(&window);
    {
        DisabledWhile outer(button);
        {
            DisabledWhile inner(button);
        }
        EXPECT_FALSE(button->isEnabled()) << "the inner guard must not enable what the outer one holds";
    }
    EXPECT_TRUE(button->isEnabled());

    // A control disabled only through its parent is enabled in its own right and gets that back.
    window.setEnabled(false);
    {
        DisabledWhile guard(button);
    }
    window.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());

    // A control deleted while the step runs (its window closed) is skipped.
    auto* gone = new QPushButton(&window);
    {
        DisabledWhile guard({button, gone});
        delete gone;
    }
    EXPECT_TRUE(button->isEnabled());
}

TEST(ScopeGuards, WaitWindowIsHiddenForEveryMessageAndAtTheEndOfEveryExit)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    // What the user would see at the moment each message comes up.
    QList<bool> visibleAtMessage;
    struct Probe : MessageService
    {
        RecordingMessageService& next;
        QList<bool>& seen;
        Probe(RecordingMessageService& n, QList<bool>& s) : next(n), seen(s) {}
        MsgAnswer show(const Message& m) override
        {
            seen << (frmAguarde && frmAguarde->isVisible());
            return next.show(m);
        }
    } probe(recorder, visibleAtMessage);
    ScopedMessageService probing(&probe);

    for (Exit how : kExits) {
        SCOPED_TRACE(exitName(how));
        visibleAtMessage.clear();
        runStep<WaitWindowScope>(
            how, [] { return new WaitWindowScope(); },
            [&] {
                ASSERT_NE(frmAguarde, nullptr);
                EXPECT_TRUE(frmAguarde->isVisible());
                showMessage(QStringLiteral("Continuar?"), QStringLiteral("Atenção"), MsgButtons::YesNo);
                EXPECT_TRUE(frmAguarde->isVisible()) << "shown again: the work goes on";
            });
        ASSERT_NE(frmAguarde, nullptr);
        EXPECT_FALSE(frmAguarde->isVisible());
        EXPECT_FALSE(visibleAtMessage.contains(true));
        EXPECT_EQ(&messages(), &probe) << "the message service in place before the scope is back";
    }

    // Nested scopes share the window; it stays up until the outer one ends.
    {
        WaitWindowScope outer;
        {
            WaitWindowScope inner;
            EXPECT_EQ(inner.window(), outer.window());
        }
        EXPECT_TRUE(outer.window()->isVisible());
        TfrmAguarde own;
        {
            WaitWindowScope inner(&own);
            EXPECT_TRUE(own.isVisible());
        }
        EXPECT_FALSE(own.isVisible());
        EXPECT_TRUE(outer.window()->isVisible());
    }
    EXPECT_FALSE(frmAguarde->isVisible());

    // The window freed by someone else during the scope: nothing left to hide, no crash.
    {
        WaitWindowScope scope;
        delete scope.window();
        EXPECT_EQ(scope.window(), nullptr);
        EXPECT_EQ(frmAguarde, nullptr);
        showMessage(QStringLiteral("x"), QStringLiteral("y"));
    }
}

TEST(ScopeGuards, DeviceRecordSwapRestoresRingCountAndConeOnEveryExit)
{
    struct Row
    {
        int savedRings;
        const char* savedCone;
        int examRings;
        const char* examCone;
    };
    const Row rows[] = {{32, "4", 16, "1"},
                        {32, "4", 16, "2"},
                        {16, "2", 32, "3"},
                        {32, nullptr, 16, "1"},
                        {32, "4", 32, ""}};
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    for (Exit how : kExits) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << exitName(how) << " " << row.savedRings << "/"
                                            << (row.savedCone ? row.savedCone : "null") << " -> "
                                            << row.examRings << "/" << row.examCone);
            TInfosVK info{};
            info.RingCount = row.savedRings;
            info.ConeType = row.savedCone;
            runStep<DeviceRecordSwap>(
                how,
                [&] { return new DeviceRecordSwap(info, row.examRings, QString::fromLatin1(row.examCone)); },
                [&] {
                    EXPECT_EQ(info.RingCount, row.examRings);
                    if (*row.examCone)
                        EXPECT_STREQ(info.ConeType, row.examCone);
                    else
                        EXPECT_EQ(info.ConeType, nullptr);
                });
            EXPECT_EQ(info.RingCount, row.savedRings);
            EXPECT_EQ(info.ConeType, row.savedCone);
        }
    }
}

TEST(ScopeGuards, DeviceRecordSwapOnTheProgramsRecordKeepsAPublishMadeDuringIt)
{
    const TInfosVK before = DeviceInfo;
    setDeviceText(DeviceInfo.ConeType, QStringLiteral("4"));
    DeviceInfo.RingCount = 32;
    {
        DeviceRecordSwap swap(16, QStringLiteral("1"));
        EXPECT_STREQ(DeviceInfo.ConeType, "1");
        EXPECT_EQ(DeviceInfo.RingCount, 16);
    }
    EXPECT_STREQ(DeviceInfo.ConeType, "4");
    EXPECT_EQ(DeviceInfo.RingCount, 32);
    {
        // The tools window saved the settings during the call: the new value is the one to keep,
        // and the text the swap saved may be gone.
        DeviceRecordSwap swap(16, QStringLiteral("1"));
        setDeviceText(DeviceInfo.ConeType, QStringLiteral("3"));
    }
    EXPECT_STREQ(DeviceInfo.ConeType, "3");
    EXPECT_EQ(DeviceInfo.RingCount, 32);
    setDeviceText(DeviceInfo.ConeType, QString());
    DeviceInfo = before;
}

TEST(ModuleFailure, OneMessageNamesTheModuleAndTheActionAndThePathGoesToTheLog)
{
    struct Row
    {
        QString name;
        QString action;
        QString path;
        QString detail;
        QString expected;
    };
    const Row rows[] = {
        {"Processamento", "processar o exame", "/opt/lumetra/modulos/Processamento.so", "",
         "Não foi possível processar o exame: o módulo \"Processamento\" não pôde ser usado."},
        {"", "mostrar o mapa", "/opt/lumetra/mapas/Axial.so", "símbolo MostraMapa ausente",
         "Não foi possível mostrar o mapa: o módulo \"Axial.so\" não pôde ser usado.\nsímbolo MostraMapa "
         "ausente"},
        {"  ", "capturar a imagem", "", "  ",
         "Não foi possível capturar a imagem: o módulo \"desconhecido\" não pôde ser usado."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(moduleFailureText(row.name, row.action, row.path, row.detail), row.expected);

    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& m) {
            if (QLatin1String(ctx.category) == QLatin1String("lumetra.modules"))
                logged << m;
        });
    RecordingMessageService recorder;
    {
        ScopedMessageService scope(&recorder);
        reportModuleFailure(QStringLiteral("Digitalização"), QStringLiteral("iniciar a captura"),
                            QStringLiteral("/srv/modulos/Captura.so"),
                            QStringLiteral("arquivo não encontrado"));
    }
    qInstallMessageHandler(previous);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(recorder.shown[0].text,
              QStringLiteral("Não foi possível iniciar a captura: o módulo \"Digitalização\" "
                             "não pôde ser usado.\narquivo não encontrado"));
    EXPECT_FALSE(recorder.shown[0].text.contains(QStringLiteral("/srv/modulos")));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("/srv/modulos/Captura.so")));
    EXPECT_TRUE(logged[0].contains(QStringLiteral("iniciar a captura")));
}

TEST(HelpHook, WindowsReachTheProgramsHandlerAndNothingHappensWithoutOne)
{
    QList<int> asked;
    showHelp(5); // no handler: nothing
    setHelpHandler([&](int context) { asked << context; });
    showHelp(12);
    showHelp(1);
    setHelpHandler({});
    showHelp(3);
    EXPECT_EQ(asked, (QList<int>{12, 1}));
}
