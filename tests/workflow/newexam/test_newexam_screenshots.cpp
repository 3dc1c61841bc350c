// Screenshots of the new exam wizard at each step of one eye, with the capture window and the
// first map window, shown as real, active top-level windows on an X server (Xvfb, with a
// window manager when installed), saved under LUMETRA_ARTIFACTS_DIR. Without an X server the
// test skips, except in CI.
#include "ScreenshotDisplay.h"

#include "NewExamWorkstation.h"

#include "MessageService.h"
#include "newexam/UfrmNovoExame.h"

#include <QLibrary>
#include <QPushButton>

#include <memory>
#include <vector>

using namespace lumetra;
using namespace lumetra::test;

namespace {

void checkShot(QWidget& w, const QString& name, bool own = true)
{
    bool active = false;
    QImage shot = own ? grabActive(w, &active) : grabFrame(w);
    processUntil(
        [&] {
            const QRect frame = w.frameGeometry();
            if (frame.width() >= w.width() && frame.height() >= w.height() && distinctColours(shot) >= 8)
                return true;
            shot = grabFrame(w);
            return false;
        },
        5000);
    saveArtifact(shot, name);
    if (own) {
        EXPECT_TRUE(active) << name.toStdString() << " was not the active window";
    }
    EXPECT_GE(distinctColours(shot), 8) << name.toStdString() << " came out blank";
}

TEST(NewExamScreenshots, EachStepOfOneEyeWithTheCaptureAndMapWindows)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    // The reference modules leave Qt objects of their own behind (parented to the platform's
    // objects) after they are released; the display's application is destroyed at the end of
    // the run, after the modules would have been unloaded. Held loaded for the whole run.
    static std::vector<std::unique_ptr<QLibrary>> pinned;
    for (const char* m :
         {"/Modulos/Captura.so", "/Modulos/Processamento.so", "/Mapas/Axial.so", "/Mapas/Tangencial.so"}) {
        pinned.push_back(std::make_unique<QLibrary>(QStringLiteral(LUMETRA_STAGE_DIR) + QLatin1String(m)));
        pinned.back()->load();
    }
    NewExamWorkstation ws;
    // The capture waits for its button and the map window for the test, so both can be shown.
    DeviceInfo.AutoCapture = 0;
    qputenv("LUMETRA_AUTOCLOSE_MS", "8000");
    ws.doctor(QStringLiteral("Dra. Ana Conceição"));
    const int patient = ws.patient(QStringLiteral("Maria José D'Ávila"));
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);

    NewExamOptions o;
    o.patientCode = patient;
    o.doctorFilterText = QStringLiteral("Dra. Ana Conceição");
    TfrmNovoExame w(ws.dm(), o);
    showActive(w);
    settle(500);
    checkShot(w, QStringLiteral("novoexame-1-inicio.png"));

    const auto other = [&w](QWidget* m) { return m != &w; };
    auto captured = whenModalActive(other, [](QWidget* dialog) {
        checkShot(*dialog, QStringLiteral("novoexame-captura.png"), false);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove(u'&').startsWith(QStringLiteral("Capturar"))) {
                b->click();
                return;
            }
        dialog->close();
    });
    w.ExecutaPasso(ExamEye::Right);
    EXPECT_TRUE(*captured) << "no capture window came up";
    ASSERT_EQ(w.session().step(ExamEye::Right), 2) << messages.texts().join(u'|').toStdString();
    checkShot(w, QStringLiteral("novoexame-2-capturado.png"));

    w.ExecutaPasso(ExamEye::Right);
    ASSERT_EQ(w.session().step(ExamEye::Right), 3) << messages.texts().join(u'|').toStdString();
    checkShot(w, QStringLiteral("novoexame-3-aneis.png"));

    auto mapped = whenModalActive(other, [](QWidget* map) {
        checkShot(*map, QStringLiteral("novoexame-mapa.png"), false);
        map->close();
    });
    w.ExecutaPasso(ExamEye::Right);
    ASSERT_EQ(w.session().step(ExamEye::Right), 4);
    if (!*mapped)
        ADD_FAILURE() << "no map window came up";
    checkShot(w, QStringLiteral("novoexame-4-gravar.png"));

    w.ExecutaPasso(ExamEye::Right);
    ASSERT_EQ(w.session().step(ExamEye::Right), 5) << messages.texts().join(u'|').toStdString();
    checkShot(w, QStringLiteral("novoexame-5-gravado.png"));
    w.close();
}

} // namespace
