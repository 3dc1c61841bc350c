// The main window's "Navegador" reaches the exam browser through the program's opener, on the
// workstation's database, with the map toolbar built when the browser is created.
#include "ClinicFixture.h"
#include "TestApp.h"

#include "Program.h"
#include "browser/UfrmExames.h"

#include "MessageService.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

TEST(BrowserOpener, NavegadorOpensTheBrowserOnTheRememberedPatient)
{
    testApp();
    Clinic clinic;
    const int ana = clinic.doctor(QStringLiteral("Dra. Ana"));
    const int first = clinic.patient(QStringLiteral("Maria Silva"));
    const int twin = clinic.patient(QStringLiteral("Maria Silva"));
    clinic.exam(twin, ana, QDate(2024, 2, 1), QTime(9, 0, 0), QStringLiteral("OD"));
    browserMemory() = BrowserMemory{QStringLiteral("Dra. Ana"), QStringLiteral("Maria Silva"), twin};
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);

    QString title;
    int patient = 0;
    bool mapButton = false;
    int buildCalls = 0;
    {
        Program program(clinic.dm(), clinic.dir());
        // The browser paints its wait window while it loads, which runs the event loop before
        // the browser is the modal window: look for it until it is.
        QTimer probe;
        int tries = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* w = qobject_cast<TfrmExames*>(QApplication::activeModalWidget());
            if (!w) {
                if (++tries > 200)
                    QApplication::closeAllWindows();
                return;
            }
            probe.stop();
            title = w->windowTitle();
            patient = w->currentPatientCode();
            mapButton = w->findChild<QToolButton*>(QStringLiteral("btnMapaAxial")) != nullptr;
            w->close();
        });
        probe.start(20);
        program.services().opener->openBrowser([&] {
            ++buildCalls;
            MapToolbarModel maps = emptyMapToolbar();
            maps.buttons << MapButton{QStringLiteral("Axial"), QString(), kDefaultMapImage,
                                      MapClickTarget::SingleMap, QString()};
            return maps;
        });
    }
    EXPECT_EQ(title, QStringLiteral("Navegador do VK1200"));
    EXPECT_EQ(patient, twin) << "the remembered patient by code, not the first of the name (" << first << ")";
    EXPECT_TRUE(mapButton);
    EXPECT_EQ(buildCalls, 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}
