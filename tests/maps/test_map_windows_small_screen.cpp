// The map windows on the smallest screen a clinic runs, 1280 x 720, under a window manager: the
// single map, "Mapas Múltiplos" (four exams of one eye in two rows) and "Ortoceratologia" (four
// captures) open inside the available screen with "Exportar PNG..." and "Fechar" on it, and show
// their maps (screenshots kept as artefacts; a blank window fails).
#include "ExamFixtures.h"

#include "ColourScale.h"
#include "CompareCommon.h"
#include "CompareWindow.h"
#include "MapKinds.h"
#include "MapPresentation.h"
#include "MapWindow.h"
#include "ModuleStream.h"
#include "ScreenshotDisplay.h"
#include "UBMapOperation.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace lumetra;
using namespace lumetra::maps::test;

namespace {

class SmallScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::requireScreenshotDisplay())
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(m_dir.isValid());
    }

    struct Exam
    {
        TMatrizAngAnel m{}, d{};
        TMatrizAng n{};
        TAuxiliares aux{};
        double cx = 0, cy = 0;
        ModuleStream lines;
    };

    std::unique_ptr<Exam> load(const PowerField& field, const QDate& date)
    {
        TBMapOperation op;
        EXPECT_TRUE(op.CarregaExame(writeExam(m_dir.path(), ++m_code, makeExam(field))));
        auto e = std::make_unique<Exam>();
        e->m = op.matrizM();
        e->d = op.matrizD();
        e->n = op.aneisPorMeridiano();
        e->aux = op.auxiliares();
        e->cx = op.centroX();
        e->cy = op.centroY();
        e->lines.writeLines({QStringLiteral("Maria da Silva"), QStringLiteral("7"),
                             QStringLiteral("12.345.678-9"), QStringLiteral("Olho Direito"),
                             date.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("10:00:00"),
                             QStringLiteral("Dra. Lima"), QStringLiteral("97")});
        e->lines.rewind();
        return e;
    }

    /// The window lies inside the screen's available area, the two buttons inside it too, and
    /// its screenshot shows maps.
    void checkFits(QWidget& window, const QString& artefact)
    {
        const QImage shot = test::grabActive(window);
        test::saveArtifact(shot, artefact);
        const QRect area = window.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << artefact.toStdString() << ": window " << window.frameGeometry().width() << "x"
            << window.frameGeometry().height() << " at " << window.frameGeometry().x() << ","
            << window.frameGeometry().y() << ", screen " << area.width() << "x" << area.height();
        for (const char* name : {"btnExportar", "btnFechar"}) {
            auto* b = window.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(b, nullptr) << name;
            EXPECT_TRUE(b->isVisible()) << name;
            // Whole, not cut by a scroll area's edge.
            EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << artefact.toStdString() << ": " << name;
            const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(area.contains(global))
                << artefact.toStdString() << ": " << name << " at " << global.x() << "," << global.y();
        }
        EXPECT_TRUE(test::looksPainted(shot)) << artefact.toStdString();
        QSet<QRgb> palette;
        for (const QColor& c : mapdraw::ColourScale::palette())
            palette.insert(c.rgb());
        const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
        int mapped = 0;
        for (int y = 0; y < rgb.height(); y += 2)
            for (int x = 0; x < rgb.width(); x += 2)
                mapped += palette.contains(rgb.pixel(x, y));
        EXPECT_GT(mapped, 5000) << artefact.toStdString() << ": no map drawn";
    }

    QTemporaryDir m_dir;
    qint64 m_code = 0;
    TInfosVK m_info = deviceInfo();
};

TEST_F(SmallScreen, SingleMapWindowFits)
{
    auto e = load(toricField(45.4, 42.4, 30), QDate(2025, 1, 10));
    const maps::ExamInput input = maps::ExamInput::fromContract(
        reinterpret_cast<const TLumetraMatrixRow*>(e->m.data()), e->n.data(),
        reinterpret_cast<const TLumetraMatrixRow*>(e->d.data()), e->aux.data(), e->cx, e->cy, &m_info);
    maps::MapPresentation p = maps::MapPresentation::build(maps::kAxial, 0, input, &m_info);
    p.patientLines = e->lines.lines();
    maps::MapWindow w(std::move(p), nullptr);
    checkFits(w, QStringLiteral("map-window-1280x720.png"));
}

TEST_F(SmallScreen, MultiMapsAndOrthokeratologyWindowsFit)
{
    std::vector<std::unique_ptr<Exam>> exams;
    for (int i = 0; i < 4; ++i)
        exams.push_back(load(toricField(44.0 + 0.3 * i, 42.4, 30), QDate(2025, 1, 10).addDays(30 * i)));
    std::vector<TLumetraStream*> streams;
    std::vector<const TLumetraMatrixRow*> ms, ds;
    std::vector<const int32_t*> ns;
    std::vector<std::array<int32_t, 4>> aux(exams.size());
    for (std::size_t i = 0; i < exams.size(); ++i) {
        streams.push_back(exams[i]->lines.c());
        ms.push_back(reinterpret_cast<const TLumetraMatrixRow*>(exams[i]->m.data()));
        ds.push_back(reinterpret_cast<const TLumetraMatrixRow*>(exams[i]->d.data()));
        ns.push_back(exams[i]->n.data());
        std::copy(exams[i]->aux.begin(), exams[i]->aux.end(), aux[i].begin());
    }
    const int32_t n = int32_t(exams.size());
    const TDadosPac dp{streams.data(), n, 0};
    const TMatrizesAngAnel mm{ms.data(), n, 0}, dd{ds.data(), n, 0};
    const TMatrizesAng nn{ns.data(), n, 0};
    const TMatPup pp{reinterpret_cast<const TLumetraAuxiliares*>(aux.data()), n, 0};
    {
        compare::CompareWindow w(compare::ComparePresentation::build(
                                     compare::compareInfo(compare::CompareKind::MultiMapas),
                                     compare::examsFromContract(&dp, &mm, &nn, &dd, &pp, n, &m_info), false),
                                 nullptr);
        checkFits(w, QStringLiteral("multimapas-1280x720.png"));
    }
    for (auto& e : exams)
        e->lines.rewind();
    const double resumo[16] = {0.6, 1.2, 7.8, 0, 0.7, 1.3, 7.9, 0, 0.8, 1.4, 8.0, 0, 0.9, 1.5, 8.1, 0};
    compare::CompareWindow w(compare::ComparePresentation::build(
                                 compare::compareInfo(compare::CompareKind::MultiOrto),
                                 compare::examsFromOrtoContract(&dp, &mm, &dd, resumo, &m_info), false),
                             nullptr);
    checkFits(w, QStringLiteral("ortoceratologia-1280x720.png"));
}

} // namespace
