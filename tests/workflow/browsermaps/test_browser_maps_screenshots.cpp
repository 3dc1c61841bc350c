// Screenshots on a real X server (Xvfb, with its window manager) of every comparison window and
// of the browser with the mini map and with the examples page, saved under
// LUMETRA_ARTIFACTS_DIR; each fails when it came out blank.
#include "ClinicFixture.h"
#include "FileDigests.h"
#include "ScreenshotDisplay.h"

#include "browser/UfrmExames.h"

#include "CompareWindow.h"
#include "ExamFixtures.h"
#include "MessageService.h"
#include "ModuleStream.h"
#include "UBExamFiles.h"

#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

using namespace lumetra;
using namespace lumetra::test;

namespace {

void writeFiles(const QString& examsDir, int patient, int code, const maps::test::PowerField& field)
{
    const maps::test::ExamArrays a = maps::test::makeExam(field);
    ExamFileContext ctx;
    ctx.examsDir = examsDir;
    ctx.reportsDir = examsDir;
    ctx.ringCount = 32;
    GravaArquivoD(ctx, patient, code, a.matrizD);
    GravaArquivoM(ctx, patient, code, a.matrizM);
    GravaArquivoA(ctx, patient, code, a.aneis, a.centroX, a.centroY, a.auxiliares);
}

void expectDrawn(const QImage& shot, const QString& name)
{
    saveArtifact(shot, name);
    EXPECT_GT(shot.width(), 200) << name.toStdString();
    EXPECT_GE(distinctColours(shot), 30) << name.toStdString() << " came out blank";
}

} // namespace

TEST(BrowserMapsScreenshots, ComparisonWindows)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    const TInfosVK info = maps::test::deviceInfo();
    struct Arrays
    {
        maps::test::ExamArrays a;
        ModuleStream lines;
    };
    for (compare::CompareKind kind : {compare::CompareKind::Duplo, compare::CompareKind::MultiMapas,
                                      compare::CompareKind::Diferencial, compare::CompareKind::MultiOrto}) {
        const int n =
            kind == compare::CompareKind::Duplo || kind == compare::CompareKind::Diferencial ? 2 : 4;
        std::vector<std::unique_ptr<Arrays>> exams;
        std::vector<TLumetraStream*> streams;
        std::vector<const TLumetraMatrixRow*> ms, ds;
        std::vector<const int32_t*> ns;
        for (int i = 0; i < n; ++i) {
            auto e = std::make_unique<Arrays>();
            e->a = maps::test::makeExam(i % 2 ? maps::test::keratoconusField()
                                              : maps::test::toricField(44 - i, 42.5, 90));
            const bool left = kind == compare::CompareKind::Duplo && i == 1;
            e->lines.writeLines({QStringLiteral("Maria Silva"), QStringLiteral("7"), QString(),
                                 left ? QStringLiteral("Olho Esquerdo") : QStringLiteral("Olho Direito"),
                                 QDate(2024, 1, 10).addDays(30 * i).toString(QStringLiteral("dd/MM/yyyy")),
                                 QStringLiteral("10:00:00"), QStringLiteral("Dra. Ana Prado"),
                                 QStringLiteral("97")});
            e->lines.rewind();
            streams.push_back(e->lines.c());
            ms.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->a.matrizM.data()));
            ds.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->a.matrizD.data()));
            ns.push_back(e->a.aneis.data());
            exams.push_back(std::move(e));
        }
        const TDadosPac dp{streams.data(), n, 0};
        const TMatrizesAngAnel m{ms.data(), n, 0}, d{ds.data(), n, 0};
        const TMatrizesAng a{ns.data(), n, 0};
        std::vector<compare::CompareExam> built;
        if (kind == compare::CompareKind::MultiOrto) {
            const double resumo[16] = {1.25, 0.5,  7.8,  0, 1.3, 0.52, 7.82, 0,
                                       1.1,  0.48, 7.76, 0, 1.2, 0.5,  7.8,  0};
            built = compare::examsFromOrtoContract(&dp, &m, &d, resumo, &info);
        } else {
            built = compare::examsFromContract(&dp, &m, &a, &d, nullptr, n, &info);
        }
        const compare::CompareInfo& ci = compare::compareInfo(kind);
        compare::CompareWindow w(compare::ComparePresentation::build(ci, std::move(built), false), nullptr);
        bool active = false;
        const QImage shot = grabActive(w, &active);
        EXPECT_TRUE(active) << ci.moduleName;
        expectDrawn(shot, QStringLiteral("compare-%1.png").arg(QString::fromLatin1(ci.moduleName)));
        w.close();
    }
}

TEST(BrowserMapsScreenshots, BrowserWithMiniMapAndExamples)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    Clinic clinic;
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    browserMemory() = BrowserMemory{};
    const TInfosVK saved = DeviceInfo;
    DeviceInfo.AutoMiniMap = 1;
    DeviceInfo.CorrectionFactor = 0.02;
    DeviceInfo.Z0 = 60.0;
    DeviceInfo.RingCount = 32;
    DeviceInfo.ConeType = "4";
    setDeviceText(Paths.MapModulesDir, QStringLiteral(LUMETRA_STAGE_DIR "/Mapas"));
    setDeviceText(Paths.ExamplesDir, QStringLiteral(LUMETRA_STAGE_DIR "/Exemplos"));
    const int ana = clinic.doctor(QStringLiteral("Dra. Ana Prado"));
    const int maria = clinic.patient(QStringLiteral("Maria Silva"));
    const int e1 = clinic.exam(maria, ana, QDate(2024, 3, 1), QTime(9, 0, 0), QStringLiteral("OD"));
    writeFiles(clinic.examsDir, maria, e1, maps::test::keratoconusField());
    // Recorded as a save records them: these are the exam's files.
    recordExamDigest(clinic.dm(), e1, examFilesDigest(examFilePrefix(clinic.examsDir, maria, e1)));
    clinic.dm().PCommitDataBase();

    BrowserLinks links;
    MapToolbarModel maps = emptyMapToolbar();
    {
        TfrmExames browser(clinic.dm(), maps, links);
        browser.show();
        settle();
        browser.SelecionaPaciente(maria, QStringLiteral("*** Todos"));
        ASSERT_TRUE(browser.selectExamItem(e1, 0));
        ASSERT_TRUE(browser.session().state().detailVisible);
        auto* mini = browser.findChild<QLabel*>(QStringLiteral("imgMiniMapa"));
        ASSERT_NE(mini, nullptr);
        EXPECT_FALSE(mini->pixmap().isNull()) << messages.texts().join(u'\n').toStdString();
        settle(); // the screening line follows the map
        auto* triagem = browser.findChild<QLabel*>(QStringLiteral("lblTriagemCeratocone"));
        ASSERT_NE(triagem, nullptr);
        EXPECT_TRUE(triagem->text().contains(QStringLiteral("KISA% "))) << triagem->text().toStdString();
        EXPECT_TRUE(triagem->text().contains(QStringLiteral("não é diagnóstico")));
        expectDrawn(grabActive(browser), QStringLiteral("browser-minimap.png"));

        browser.findChild<QTabWidget*>(QStringLiteral("pcExames"))->setCurrentIndex(1);
        settle();
        auto* list = browser.findChild<QListWidget*>(QStringLiteral("lswPrincipal"));
        ASSERT_EQ(list->count(), 6);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("OD - Central01"));
        auto* grid = browser.findChild<QTableWidget*>(QStringLiteral("GridExemplos"));
        ASSERT_NE(grid, nullptr);
        grid->setCurrentCell(5, 1);
        EXPECT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Orto01"));
        expectDrawn(grabActive(browser), QStringLiteral("browser-examples.png"));
        browser.close();
    }
    DeviceInfo = saved;
}
