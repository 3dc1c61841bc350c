// What the doctor sees: the wizard, the editor with a phrase filled, and the print preview, as
// real active top-level windows under Xvfb, saved as artefacts and failing when blank.
#include "ScreenshotDisplay.h"

#include "ReportTestSupport.h"

#include "report/UfrmLauRelat.h"
#include "report/UfrmLaudo.h"
#include "report/UfrmWizLaudo.h"

#include <QComboBox>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QTreeWidget>

using namespace lumetra;
using namespace lumetra::report;
using namespace lumetra::test;

namespace {

class ReportScreenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!requireScreenshotDisplay())
            GTEST_SKIP() << "no X server";
        ws = std::make_unique<ReportWorkstation>();
        ws->addExam(QStringLiteral("OD"), QDateTime(QDate(2025, 6, 1), QTime(11, 0, 0)), 44.0, 43.0, 20);
        ws->addExam(QStringLiteral("OS"), QDateTime(QDate(2025, 6, 1), QTime(11, 1, 0)), 43.5, 42.75, 160);
        ws->dm->PCommitDataBase();
        ctx = ws->context(ws->doctorA);
    }
    void TearDown() override
    {
        TfrmWizLaudo::editorHook() = nullptr;
        TfrmLauRelat::previewHook() = nullptr;
    }

    /// Shows, activates and grabs the window; a loaded machine may take longer than one wait to
    /// activate and paint it, so it gets a few more before the picture counts.
    static QImage shoot(QWidget& window, const QString& name)
    {
        bool active = false;
        QImage shot = grabActive(window, &active);
        for (int attempt = 0; attempt < 6 && (!active || distinctColours(shot) <= 20); ++attempt) {
            settle(500);
            shot = grabActive(window, &active);
        }
        EXPECT_TRUE(active) << name.toStdString();
        saveArtifact(shot, name);
        EXPECT_GT(distinctColours(shot), 20) << name.toStdString() << " looks blank";
        return shot;
    }

    std::unique_ptr<ReportWorkstation> ws;
    std::unique_ptr<DatabaseReportContext> ctx;
    RecordingMessageService messages;
};

TEST_F(ReportScreenshots, WizardEditorAndPreview)
{
    ScopedMessageService scoped(&messages);
    TfrmWizLaudo wiz(ws->environment(), *ctx);
    wiz.cmbOD->setCurrentIndex(0);
    wiz.cmbOS->setCurrentIndex(0);
    shoot(wiz, QStringLiteral("report-wizard.png"));

    bool editorShot = false, previewShot = false;
    TfrmLauRelat::previewHook() = [&](QWidget* dialog) {
        // It opens at the page's width, at 1280 x 720 as on the smallest screen; the maps are
        // its second page.
        dialog->resize(1280, 720);
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
        EXPECT_EQ(view->pageCount(), 2);
        shoot(*dialog, QStringLiteral("report-preview.png"));
        view->setCurrentPage(2);
        shoot(*dialog, QStringLiteral("report-preview-maps.png"));
        previewShot = true;
        dialog->close();
    };
    TfrmWizLaudo::editorHook() = [&](TfrmLaudo* e) {
        e->selectBox(Box::OD);
        auto* tree = e->findChild<QTreeWidget*>(QStringLiteral("trwLaudo"));
        tree->expandAll();
        e->trwLaudoDblClick(tree->topLevelItem(0)->child(0));
        tree->setCurrentItem(tree->topLevelItem(1)->child(0)); // group 2 shows red in the box
        shoot(*e, QStringLiteral("report-editor.png"));
        editorShot = true;
        for (Box b : {Box::OD, Box::OS, Box::CO})
            for (int g : {2, 4, 5, 8, 10, 11})
                e->session().fillPlaceholder(b, g, QStringLiteral("frase %1").arg(g));
        e->btnVisualizarClick();
        messages.defaultAnswer = MsgAnswer::Yes; // closing without saving
        e->close();
    };
    wiz.btnOKClick();
    EXPECT_TRUE(editorShot);
    EXPECT_TRUE(previewShot);
}

} // namespace
