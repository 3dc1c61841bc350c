// The editor and the wizard driven off-screen with the message service answering, against a
// real embedded database and real files.
#include "ReportTestSupport.h"

#include "report/UfrmLauRelat.h"
#include "report/UfrmLaudo.h"
#include "report/UfrmWizLaudo.h"

#include "UBIniSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace lumetra;
using namespace lumetra::report;
using namespace lumetra::test;

namespace {

const QDateTime kT1(QDate(2025, 3, 10), QTime(9, 15, 0));
const QDateTime kT2(QDate(2025, 3, 10), QTime(9, 16, 30));

class ReportWindowsTest : public ::testing::Test
{
protected:
    ReportWindowsTest() : scoped(&messages)
    {
        od = ws.addExam(QStringLiteral("OD"), kT1, 44.0, 43.0, 10);
        os = ws.addExam(QStringLiteral("OS"), kT2, 43.5, 43.0, 170);
        ws.dm->PCommitDataBase();
        ctx = ws.context(ws.doctorA);
    }
    ~ReportWindowsTest() override { TfrmWizLaudo::editorHook() = nullptr; }

    /// Runs "&OK" of a new report of both eyes; hook drives the editor.
    void newReport(TfrmWizLaudo& wiz, const std::function<void(TfrmLaudo*)>& hook, int odIndex = 0,
                   int osIndex = 0)
    {
        wiz.rgNovoLau->setChecked(true);
        wiz.cmbOD->setCurrentIndex(odIndex);
        wiz.cmbOS->setCurrentIndex(osIndex);
        bool ran = false;
        TfrmWizLaudo::editorHook() = [&](TfrmLaudo* e) {
            ran = true;
            hook(e);
        };
        wiz.btnOKClick();
        EXPECT_TRUE(ran);
    }

    QTreeWidgetItem* phrase(TfrmLaudo* e, int group, int index)
    {
        auto* tree = e->findChild<QTreeWidget*>(QStringLiteral("trwLaudo"));
        return tree->topLevelItem(group - 1)->child(index);
    }

    ReportWorkstation ws;
    RecordingMessageService messages;
    ScopedMessageService scoped;
    int od = 0, os = 0;
    std::unique_ptr<DatabaseReportContext> ctx;
};

TEST_F(ReportWindowsTest, WizardListsExamsAndOnlyNewWithoutReports)
{
    TfrmWizLaudo wiz(ws.environment(), *ctx);
    ASSERT_EQ(wiz.cmbOD->count(), 2);
    EXPECT_EQ(wiz.cmbOD->itemText(0), QStringLiteral("OD - 10/03/2025 09:15:00"));
    EXPECT_EQ(wiz.cmbOD->itemText(1), QStringLiteral("Nenhum"));
    EXPECT_EQ(wiz.cmbOS->itemText(0), QStringLiteral("OS - 10/03/2025 09:16:30"));
    EXPECT_EQ(wiz.cmbOD->currentIndex(), -1);
    EXPECT_FALSE(wiz.rbLauExist->isEnabled());
    EXPECT_FALSE(wiz.rbExcLaudo->isEnabled());
    EXPECT_TRUE(wiz.rbAxial->isChecked());

    // Nothing chosen: the "Nenhum" message, no editor.
    TfrmWizLaudo::editorHook() = [](TfrmLaudo*) { ADD_FAILURE() << "editor shown"; };
    wiz.btnOKClick();
    EXPECT_TRUE(
        messages.texts().last().startsWith(QStringLiteral("Por favor, verifique se umas das caixas")));
}

TEST_F(ReportWindowsTest, EditorFillsSavesAndPrints)
{
    TfrmWizLaudo wiz(ws.environment(), *ctx);
    const QString pdf = ws.dir.filePath(QStringLiteral("impresso.pdf"));
    TfrmLauRelat::printerAvailable() = [] { return false; };
    QString suggested;
    TfrmLauRelat::pdfPathChooser() = [pdf, &suggested](QWidget*, const QString& name) {
        suggested = name;
        return pdf;
    };
    newReport(wiz, [&](TfrmLaudo* e) {
        EXPECT_TRUE(e->box(Box::OD)->toPlainText().startsWith(QStringLiteral("Astigmatismo #1# #2#")));
        e->selectBox(Box::OD);
        auto* tree = e->findChild<QTreeWidget*>(QStringLiteral("trwLaudo"));
        EXPECT_EQ(tree->topLevelItemCount(),
                  kProgressionGroup); // the eye groups and the two optional sentences
        // Each group is named for what its placeholder stands for, with its number.
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("1 - Regularidade"));
        EXPECT_EQ(tree->topLevelItem(7)->text(0), QStringLiteral("8 - Índices de triagem de ceratocone"));
        EXPECT_EQ(tree->topLevelItem(8)->text(0), QStringLiteral("9 - Evolução (progressão do Kmax)"));
        EXPECT_EQ(e->findChild<QLabel*>(QStringLiteral("lblCaixaSelec"))->text(),
                  QStringLiteral("Textos para o Olho Direito"));
        // Same report for both eyes: a phrase goes into both eye boxes.
        e->findChild<QCheckBox*>(QStringLiteral("chkMesmoLau"))->setChecked(true);
        QTreeWidgetItem* p = phrase(e, 2, 0);
        e->trwLaudoDblClick(p);
        const QString text = p->data(0, Qt::UserRole + 1).toString();
        EXPECT_TRUE(e->box(Box::OD)->toPlainText().contains(QStringLiteral("#2-") + text + u'#'));
        EXPECT_TRUE(e->box(Box::OS)->toPlainText().contains(QStringLiteral("#2-") + text + u'#'));
        e->trwLaudoDblClick(tree->topLevelItem(3)); // a group node does nothing
        // The conclusion box takes its phrase alone.
        e->selectBox(Box::CO);
        e->trwLaudoDblClick(phrase(e, 13, 0));
        EXPECT_TRUE(e->box(Box::CO)->toPlainText().contains(QStringLiteral("#13-")));
        EXPECT_FALSE(e->box(Box::OD)->toPlainText().contains(QStringLiteral("#13-")));

        // A character the report file cannot hold is refused.
        e->box(Box::CM)->setPlainText(QStringLiteral("ok \u4E2D"));
        EXPECT_EQ(e->session().text(Box::CM), QString());
        EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("foi recusado")));
        e->box(Box::CM)->setPlainText(QStringLiteral("Retorno # em 6 meses"));
        EXPECT_EQ(e->session().text(Box::CM), QStringLiteral("Retorno # em 6 meses"));

        // Incomplete: saving, printing and the preview stop, name the box by its title and go
        // back to it, with its phrases in the tree.
        const int before = messages.shown.size();
        e->btnSalvarClick();
        e->btnImprimirClick();
        e->btnVisualizarClick();
        EXPECT_EQ(ws.reportRows(), 0);
        EXPECT_FALSE(QFile::exists(pdf));
        ASSERT_EQ(messages.shown.size(), before + 3);
        for (int i = 0; i < 3; ++i) {
            const QString text = messages.shown[before + i].text;
            EXPECT_TRUE(text.contains(QStringLiteral("\"Olho Direito\" (campos 4 e 5)")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("\"Conclusão\""))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("4 5 "))) << text.toStdString();
        }
        EXPECT_TRUE(
            messages.shown[before + 1].text.startsWith(QStringLiteral("Não é possível imprimir o laudo.")));
        EXPECT_EQ(e->currentBox(), Box::OD);
        EXPECT_EQ(e->findChild<QLabel*>(QStringLiteral("lblCaixaSelec"))->text(),
                  QStringLiteral("Textos para o Olho Direito"));
        // Filled from the tree (the same report for both eyes), saving goes on.
        for (int g : {4, 5})
            e->trwLaudoDblClick(phrase(e, g, 0));
        e->selectBox(Box::CO);
        for (int g : {2, 4, 5, 8, 10, 11})
            e->trwLaudoDblClick(phrase(e, g, 0));
        EXPECT_TRUE(e->session().unfilled().isEmpty());
        e->btnSalvarClick();
        EXPECT_EQ(ws.reportRows(), 1);
        EXPECT_TRUE(e->session().saved());
        EXPECT_TRUE(e->findChild<QPushButton*>(QStringLiteral("btnSalvar"))->isHidden());
        EXPECT_TRUE(e->box(Box::OD)->isReadOnly());
        e->btnSalvarClick(); // nothing more
        EXPECT_EQ(ws.reportRows(), 1);

        // No printer: "&Imprimir" saves the page as PDF.
        e->btnImprimirClick();
        EXPECT_TRUE(QFile::exists(pdf));
        EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("Nenhuma impressora configurada")));
        EXPECT_EQ(suggested, QStringLiteral("Laudo Maria da Silva %1.pdf")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        e->close();
        EXPECT_FALSE(e->isVisible());
    });
}

// Whether the maps are printed is the doctor's choice in the wizard, remembered in the settings
// (printed until chosen otherwise), and what the editor prints follows it.
TEST_F(ReportWindowsTest, MapsChoiceIsRemembered)
{
    const QString ini = ws.dir.filePath(QStringLiteral("VK1200.ini"));
    QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(in.readAll().replace("@STAGE@", ws.dir.path().toLocal8Bit()));
    file.close();
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    settings.LoadAll();
    EXPECT_TRUE(environmentFromSettings(settings, *ws.dm, ws.exam).printMaps);

    ReportEnvironment env = ws.environment();
    env.settings = &settings;
    env.printMaps = environmentFromSettings(settings, *ws.dm, ws.exam).printMaps;
    TfrmWizLaudo wiz(env, *ctx);
    auto* maps = wiz.findChild<QCheckBox*>(QStringLiteral("chkMapas"));
    ASSERT_NE(maps, nullptr);
    EXPECT_TRUE(maps->isChecked());
    maps->setChecked(false);
    newReport(wiz, [&](TfrmLaudo* e) {
        EXPECT_FALSE(e->pageData().printMaps);
        EXPECT_TRUE(e->pageData().eyes[0].hasMap()); // measured all the same: the text's numbers
    });
    EXPECT_EQ(settings.ReadValue(ini, QStringLiteral("Int"), QStringLiteral("OPCOES"),
                                 QStringLiteral("LAUDOMAPAS")),
              QStringLiteral("0"));
    EXPECT_FALSE(environmentFromSettings(settings, *ws.dm, ws.exam).printMaps);
    TfrmWizLaudo again(environmentFromSettings(settings, *ws.dm, ws.exam), *ctx);
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("chkMapas"))->isChecked());
}

TEST_F(ReportWindowsTest, ClosingAnUnsavedReportAsks)
{
    TfrmWizLaudo wiz(ws.environment(), *ctx);
    newReport(wiz, [&](TfrmLaudo* e) {
        e->show();
        messages.answers = {MsgAnswer::No};
        e->btnFecharClick();
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("não foi salvo")));
        messages.answers = {MsgAnswer::Yes};
        e->reject(); // Esc
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(ws.reportRows(), 0);
}

TEST_F(ReportWindowsTest, OpenDeleteAndAFailedOpen)
{
    // Three reports of doctor A.
    for (int i = 0; i < 3; ++i) {
        TfrmWizLaudo wiz(ws.environment(), *ctx);
        newReport(wiz, [&](TfrmLaudo* e) {
            for (Box b : {Box::OD, Box::OS, Box::CO})
                for (int g : {2, 4, 5, 8, 10, 11})
                    e->session().fillPlaceholder(b, g, QStringLiteral("frase %1").arg(g));
            e->btnSalvarClick();
            EXPECT_TRUE(e->session().saved());
        });
    }
    messages.defaultAnswer = MsgAnswer::Ok;
    ASSERT_EQ(ws.reportRows(), 3);

    TfrmWizLaudo wiz(ws.environment(), *ctx);
    ASSERT_EQ(wiz.cmbEscLaudo->count(), 3);
    const QString second = wiz.cmbExcLaudo->itemText(1);
    const QString third = wiz.cmbExcLaudo->itemText(2);
    wiz.rbExcLaudo->setChecked(true);
    EXPECT_FALSE(wiz.cmbOD->isEnabled());
    wiz.btnOKClick();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Por favor, selecione um laudo para ser excluído."));
    wiz.cmbExcLaudo->setCurrentIndex(1);
    messages.answers = {MsgAnswer::Yes};
    wiz.btnOKClick();
    EXPECT_EQ(messages.texts().last(), second + QStringLiteral(" excluído com sucesso."));
    EXPECT_EQ(wiz.cmbExcLaudo->count(), 2);
    EXPECT_EQ(wiz.cmbEscLaudo->itemText(1), third);
    EXPECT_EQ(ws.reportRows(), 2);

    // Opening a report whose file is gone: the message, no editor; a new report afterwards is
    // editable as ever.
    TfrmWizLaudo again(ws.environment(), *ctx);
    const int code = again.cmbEscLaudo->itemData(1).toInt();
    QFile::remove(reportFilePath(ws.reportsDir, ws.patient, code));
    again.rbLauExist->setChecked(true);
    again.cmbEscLaudo->setCurrentIndex(1);
    TfrmWizLaudo::editorHook() = [](TfrmLaudo*) { ADD_FAILURE() << "editor shown"; };
    again.btnOKClick();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Arquivo de laudo não encontrado."));
    newReport(again, [&](TfrmLaudo* e) {
        EXPECT_TRUE(e->session().editable());
        EXPECT_FALSE(e->box(Box::OD)->isReadOnly());
        EXPECT_TRUE(e->box(Box::OD)->isEnabled());
    });

    // Opening the first: read-only, its own text.
    TfrmWizLaudo third_(ws.environment(), *ctx);
    third_.rbLauExist->setChecked(true);
    third_.cmbEscLaudo->setCurrentIndex(0);
    bool shown = false;
    TfrmWizLaudo::editorHook() = [&](TfrmLaudo* e) {
        shown = true;
        EXPECT_FALSE(e->session().editable());
        EXPECT_TRUE(e->box(Box::OD)->isReadOnly());
        EXPECT_TRUE(e->box(Box::OD)->toPlainText().startsWith(QStringLiteral(" Astigmatismo")));
        EXPECT_TRUE(e->findChild<QPushButton*>(QStringLiteral("btnSalvar"))->isHidden());
        EXPECT_EQ(e->pageData().doctorName, QStringLiteral("Dra. Ana Lima"));
    };
    third_.btnOKClick();
    EXPECT_TRUE(shown);
}

} // namespace
