// A preference of the tools window, kept from one run of the program to the next: the doctor
// wants the point keratometry shown on the maps, in yellow ("Configurações", "Mapas"). Stage
// "preference" sets it and leaves with "OK" and "Sair"; stage "preference-kept" starts again and
// finds it as it was left.
#include "step_search_browser.h"

#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>

namespace lumetra::road {
namespace {

const QString kColour = QStringLiteral("Amarela");

/// Clicks the tab captioned text (the "&" ignored), as a user does.
void clickTab(Driver& d, QTabWidget* tabs, const QString& text)
{
    QTabBar* bar = tabs->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i).remove(QLatin1Char('&')) == text)
            index = i;
    if (index < 0)
        d.fail(QStringLiteral("%1 não tem a aba \"%2\"").arg(tabs->objectName(), text));
    QPointer<QTabBar> b(bar);
    d.perform([b, index] {
        if (b)
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->tabRect(index).center());
    });
    if (!d.waitUntil([&] { return tabs->currentIndex() == index; }, 5000))
        d.fail(QStringLiteral("a aba \"%1\" não abriu").arg(text));
}

QWidget* openTools(Driver& d)
{
    d.click(d.mainWindow(), QStringLiteral("btnTools"));
    QWidget* w = d.window(QStringLiteral("frmFerramentas"));
    d.shot(QStringLiteral("ferramentas"), w);
    clickTab(d, d.child<QTabWidget>(w, QStringLiteral("pgcFerramentas")), QStringLiteral("Configurações"));
    clickTab(d, d.child<QTabWidget>(w, QStringLiteral("pgcConfiguracoes")), QStringLiteral("Mapas"));
    return w;
}

void closeTools(Driver& d, QWidget* w, const QString& button)
{
    d.click(w, button);
    if (!d.waitUntil([&] { return !d.findWindow(QStringLiteral("frmFerramentas")); }, 10000))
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
    browser::choose(d, colour, kColour);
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
    clickTab(d, d.child<QTabWidget>(w, QStringLiteral("pgcFerramentas")), QStringLiteral("Banco de Dados"));
    d.shot(QStringLiteral("ferramentas-banco-de-dados"), w);
    // Nothing changed: "Cancelar" closes without a question.
    closeTools(d, w, QStringLiteral("btnCancelar"));
    d.quitProgram();
}

} // namespace
LUMETRA_ROAD_STEP("preference", preference);
LUMETRA_ROAD_STEP("preference-kept", preferenceKept);
} // namespace lumetra::road
