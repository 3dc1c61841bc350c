// The technician calibrates the instrument against the four reference spheres: "Calibração" on
// the main window, each sphere processed in turn (the capture window captures by itself, the
// workstation's automatic capture being on), the summary looked at, the calibration saved.
#include "RoadDriver.h"

#include <QLabel>
#include <QPushButton>

namespace lumetra::road {
namespace {

// The radius label of each sphere, under the program's "." decimal separator.
const char* const kSpheres[] = {"7.73", "8.05", "8.34", "8.91"};

void calibrate(Driver& d)
{
    QWidget* main = d.mainWindow();
    d.click(main, QStringLiteral("btnCalibration"));
    QWidget* w = d.window(QStringLiteral("frmCalib"));
    d.shot(QStringLiteral("calibracao"), w);

    auto* process = d.child<QPushButton>(w, QStringLiteral("sbtProcEsf"));
    auto* radius = d.child<QLabel>(w, QStringLiteral("lblRaio"));
    auto* state = d.child<QLabel>(w, QStringLiteral("lblEstado"));
    for (int sphere = 1; sphere <= 4; ++sphere) {
        const QString expected = QString::fromLatin1(kSpheres[sphere - 1]);
        d.expect(d.waitUntil([&] { return radius->text() == expected && process->isEnabled(); }, 10000),
                 QStringLiteral("esfera %1: o raio mostrado é \"%2\", esperado \"%3\"")
                     .arg(sphere)
                     .arg(radius->text(), expected));
        d.log(QStringLiteral("esfera %1 (%2 mm): %3").arg(sphere).arg(expected, state->text()));
        // The capture window of the module opens over the calibration window and closes by itself.
        d.click(process);
        if (sphere == 1)
            d.tryShot(QStringLiteral("captura-esfera"), QStringLiteral("frmCaptura"));
        const QString next = sphere < 4 ? QStringLiteral("Esfera %1 de 4").arg(sphere + 1) : QString();
        if (!d.waitUntil(
                [&] {
                    return !d.findWindow(QStringLiteral("frmCaptura")) && process->isEnabled() &&
                           (sphere < 4 ? state->text() == next
                                       : process->text().contains(QStringLiteral("Salvar")));
                },
                60000))
            d.fail(QStringLiteral("a esfera %1 não foi medida; estado \"%2\"; janelas: %3")
                       .arg(sphere)
                       .arg(state->text(), d.openWindows()));
        if (sphere == 2)
            d.shot(QStringLiteral("calibracao-esfera"), w);
    }
    // Every sphere measured: the summary shows what the new calibration changes.
    d.waitUntil([&] { return process->isEnabled(); }, 5000);
    d.shot(QStringLiteral("calibracao-resumo"), w);
    d.log(QStringLiteral("resumo: ") + d.child<QLabel>(w, QStringLiteral("lblVariacao"))->text());

    d.click(process);
    d.shot(QStringLiteral("calibracao-sucesso"),
           d.message(QStringLiteral("A Calibração foi realizada com sucesso.")));
    d.answer(QStringLiteral("A Calibração foi realizada com sucesso."), QStringLiteral("OK"));
    d.expect(d.waitClosed(QStringLiteral("frmCalib"), 10000),
             QStringLiteral("a janela de calibração não fechou"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("calibrate", calibrate);
} // namespace lumetra::road
