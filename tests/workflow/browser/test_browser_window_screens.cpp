// Every window the exam browser opens, as a user finds it on a small screen: a real active
// top-level window under Xvfb with a window manager, grabbed from the screen, not blank, inside
// the available screen with every button on it. Built once per screen size (1280 × 720 and
// 1600 × 1000: LUMETRA_SCREENSHOT_SCREEN), the pictures saved as "<size>-<window>.png". The map
// windows are checked with the map modules' own screenshots.
#include "ScreenshotDisplay.h"

#include "ClinicFixture.h"

#include "browser/UfrmExames.h"
#include "browser/UfrmNovoPaciente.h"
#include "newexam/UfrmNovoExame.h"
#include "registration/UfrmCadastroPacientes.h"
#include "report/ReportContext.h"
#include "report/ReportEnvironment.h"
#include "report/UfrmWizLaudo.h"

#include "MessageService.h"
#include "UBMapOperation.h"
#include "UfrmDica.h"
#include "WidgetMessageService.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kSize = QStringLiteral(LUMETRA_SCREENSHOT_SCREEN).section(u'x', 0, 1);

/// Active, painted, inside the available screen, every visible button on the screen.
void checkFits(QWidget& window, const QString& name)
{
    bool active = false;
    QImage shot = grabActive(window, &active);
    for (int attempt = 0; attempt < 8 && (!active || distinctColours(shot) <= 8); ++attempt) {
        // A loaded machine may leave a new window unmapped by the window manager for a while:
        // halfway, it is shown again.
        if (attempt == 4) {
            window.hide();
            settle(200);
        }
        settle(400);
        shot = grabActive(window, &active);
    }
    const std::string what = (kSize + u' ' + name).toStdString();
    EXPECT_TRUE(active) << what << " is not the active window";
    saveArtifact(shot, kSize + u'-' + name + QStringLiteral(".png"));
    EXPECT_GT(distinctColours(shot), 8) << what << " came out blank";
    const QRect screen = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(screen.contains(frame))
        << what << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " on a screen of " << screen.width() << "x" << screen.height();
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->window() != &window)
            continue;
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(screen.contains(r.center()))
            << what << ": button \"" << b->text().toStdString() << "\" lies off the screen";
    }
}

} // namespace

TEST(BrowserWindowScreens, EveryWindowFromTheBrowserFits)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    Clinic clinic;
    browserMemory() = BrowserMemory{};
    const int ana = clinic.doctor(QStringLiteral("Dra. Ana Conceição"));
    const int maria = clinic.patient(QStringLiteral("Maria da Conceição Silva"));
    for (const char* name : {"Antônio Lima", "Beatriz Souza", "Érica D'Ávila", "João Pedro Alves"})
        clinic.patient(QString::fromUtf8(name));
    const int e1 = clinic.exam(maria, ana, QDate(2024, 3, 1), QTime(9, 0, 0), QStringLiteral("OD"),
                               QStringLiteral("T"), QStringLiteral("Ceratocone incipiente; acompanhar."));
    clinic.exam(maria, ana, QDate(2024, 3, 1), QTime(9, 0, 5), QStringLiteral("OS"));
    clinic.exam(maria, ana, QDate(2024, 6, 12), QTime(14, 5, 30), QStringLiteral("OD"), QStringLiteral("O"));

    BrowserLinks links;
    MapToolbarModel maps = emptyMapToolbar();
    for (const char* map : {"Axial", "Tangencial", "Refrativo", "Elevacao", "Diferencial", "MultiMapas"})
        maps.buttons << MapButton{QString::fromLatin1(map), QString::fromLatin1(map), kDefaultMapImage,
                                  MapClickTarget::SingleMap, QString()};
    TfrmExames browser(clinic.dm(), maps, links);
    browser.show();
    browser.SelecionaPaciente(maria, QStringLiteral("Dra. Ana Conceição"));
    checkFits(browser, QStringLiteral("navegador-pacientes"));
    ASSERT_TRUE(browser.selectExamItem(e1, 0));
    checkFits(browser, QStringLiteral("navegador-exame"));
    browser.setSearchOpen(true);
    checkFits(browser, QStringLiteral("navegador-busca"));
    browser.setSearchOpen(false);

    {
        TfrmNovoPaciente picker(clinic.dm(), links, QStringLiteral("*** Todos"), &browser);
        checkFits(picker, QStringLiteral("novo-paciente"));
    }
    {
        TfrmCadastroPacientes form(clinic.dm(), &browser);
        form.prepareAdd(QStringLiteral("Paula Conceição"));
        checkFits(form, QStringLiteral("cadastro-paciente"));
        form.reject();
    }
    {
        auto* tips = new TfrmDica(&browser);
        tips->setWindowTitle(QStringLiteral("Dica de Busca"));
        checkFits(*tips, QStringLiteral("dica-de-busca"));
        tips->close();
    }
    {
        NewExamOptions o;
        o.patientCode = maria;
        o.doctorFilterText = QStringLiteral("Dra. Ana Conceição");
        RecordingMessageService quiet;
        ScopedMessageService scope(&quiet);
        TfrmNovoExame wizard(clinic.dm(), o, &browser);
        checkFits(wizard, QStringLiteral("novo-exame"));
        QStringList steps;
        for (QLabel* l : wizard.findChildren<QLabel*>())
            steps << l->text();
        EXPECT_TRUE(steps.contains(QStringLiteral("Detectar Anéis"))) << steps.join(u'|').toStdString();
        wizard.hide();
    }
    {
        TBMapOperation exam;
        report::ReportEnvironment env;
        env.dm = &clinic.dm();
        env.exam = &exam;
        env.examsDir = clinic.examsDir;
        env.reportsDir = clinic.reportsDir;
        report::DatabaseReportContext context(clinic.dm(), maria, ana);
        report::TfrmWizLaudo wizard(env, context, &browser);
        checkFits(wizard, QStringLiteral("assistente-laudo"));
        wizard.hide();
    }
    {
        // The deletion question, the program's own message box over the browser.
        WidgetMessageService boxes;
        ScopedMessageService scope(&boxes);
        ASSERT_TRUE(browser.selectExamItem(e1));
        auto asked = whenModalActive([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                     [](QWidget* w) {
                                         auto* box = qobject_cast<QMessageBox*>(w);
                                         checkFits(*box, QStringLiteral("excluir-exame"));
                                         EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Não"));
                                         EXPECT_EQ(box->icon(), QMessageBox::Question);
                                         box->defaultButton()->click();
                                     });
        browser.findChild<QAction*>(QStringLiteral("tbtExcluirExame"))->trigger();
        EXPECT_TRUE(*asked);
        EXPECT_TRUE(browser.selectedExam()) << "Não deletes nothing";
    }
    browser.close();
}
