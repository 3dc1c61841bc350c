// A preference of the tools window, kept from one run of the program to the next: the doctor
// wants the point keratometry shown on the maps, in yellow ("Configurações", "Mapas"). Stage
// "preference" sets it and leaves with "OK" and "Sair"; stage "preference-kept" starts again and
// finds it as it was left.
#include "step_search_browser.h"

#include <QCheckBox>
#include <QTabWidget>

namespace lumetra::road {
namespace {

const QString kColour = QStringLiteral("Amarela");

QWidget* openTools(Driver& d)
{
    d.click(d.mainWindow(), QStringLiteral("btnTools"));
    QWidget* w = d.window(QStringLiteral("frmFerramentas"));
    d.shot(QStringLiteral("ferramentas"), w);
    d.showTab(d.child<QTabWidget>(w, QStringLiteral("pgcFerramentas")), QStringLiteral("Configurações"));
    d.showTab(d.child<QTabWidget>(w, QStringLiteral("pgcConfiguracoes")), QStringLiteral("Mapas"));
    return w;
}

void closeTools(Driver& d, QWidget* w, const QString& button)
{
    d.click(w, button);
    if (!d.waitClosed(QStringLiteral("frmFerramentas"), 10000))
        d.fail(QStringLiteral("a janela Ferramentas não fechou com %1").arg(button));
}

void preference(Driver& d)
{
    QWidget* w = openTools(d);
    auto* pointK = d.child<QCheckBox>(w, QStringLiteral("chkCeratometriaPontual"));
    auto* colour = d.child<QComboBox>(w, QStringLiteral("cmbCor"));
    d.expect(!pointK->isChecked(), QStringLiteral("a ceratometria pontual já estava ligada"));
    if (!pointK->isChecked())
        browser::clickCaption(d, pointK);
    d.expect(pointK->isChecked() && colour->isEnabled(),
             QStringLiteral("ligar a ceratometria pontual não habilitou a cor"));
    d.choose(colour, kColour);
    d.shot(QStringLiteral("ferramentas-mapas"), w);
    closeTools(d, w, QStringLiteral("btnOK"));
    d.quitProgram();
}

void preferenceKept(Driver& d)
{
    QWidget* w = openTools(d);
    auto* pointK = d.child<QCheckBox>(w, QStringLiteral("chkCeratometriaPontual"));
    auto* colour = d.child<QComboBox>(w, QStringLiteral("cmbCor"));
    d.expect(pointK->isChecked(), QStringLiteral("a ceratometria pontual não ficou ligada"));
    d.expect(colour->isEnabled() && colour->currentText() == kColour,
             QStringLiteral("a cor da ceratometria pontual é \"%1\"").arg(colour->currentText()));
    d.shot(QStringLiteral("ferramentas-mapas"), w);
    // The database tab counts what the day left.
    d.showTab(d.child<QTabWidget>(w, QStringLiteral("pgcFerramentas")), QStringLiteral("Banco de Dados"));
    d.shot(QStringLiteral("ferramentas-banco-de-dados"), w);
    // Nothing changed: "Cancelar" closes without a question.
    closeTools(d, w, QStringLiteral("btnCancelar"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("preference", preference);
LUMETRA_ROAD_STEP("preference-kept", preferenceKept);
} // namespace lumetra::road
