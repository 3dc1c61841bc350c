// The whole road of a keratoconic eye through the simulated instrument: the capture module
// renders it, the processing module measures the rings, and the axial module's mini map shows
// the cone where it lies on the eye (examiner's view), not mirrored or turned.
#include "ExamFixtures.h"

#include "ColourScale.h"
#include "MapRenderer.h"
#include "ModuleStream.h"
#include "PipelineRunner.h"
#include "UBMapaDLL.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace lumetra;

TEST(MapPipeline, KeratoconusIsDrawnWhereItLiesOnTheEye)
{
    static int argc = 1;
    static char name[] = "test_map_pipeline";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    struct Row
    {
        double x_mm, y_mm;
    } rows[] = {{-1.0, -1.2}, {1.1, 0.9}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x_mm);
        QTemporaryDir work;
        sim::PipelineRunner runner(QStringLiteral(LUMETRA_STAGE_DIR), work.path());
        sim::ModelEye eye = sim::ModelEye::sphere(7.6);
        eye.keratoconus.present = true;
        eye.keratoconus.x_mm = r.x_mm;
        eye.keratoconus.y_mm = r.y_mm;
        eye.keratoconus.height_um = 25;
        eye.keratoconus.width_mm = 0.9;
        ASSERT_TRUE(runner.setEye(eye));
        const QByteArray central = runner.capture(1);
        ASSERT_FALSE(central.isEmpty());
        const sim::ProcessedExam exam = runner.process(central);
        ASSERT_EQ(exam.result, 1);

        UBMapaDLL mapa;
        ASSERT_TRUE(mapa.bind(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/Axial.so")));
        ModuleStream out;
        const TInfosVK info = maps::test::deviceInfo();
        ASSERT_TRUE(mapa.Visualizar(
            nullptr, out, exam.centroX, exam.centroY,
            reinterpret_cast<const TLumetraMatrixRow*>(exam.m.data()), exam.aneis.data(),
            reinterpret_cast<const TLumetraMatrixRow*>(exam.d.data()), exam.aux.data(), info, nullptr));
        QImage bmp;
        ASSERT_TRUE(bmp.loadFromData(out.bytes(), "BMP"));

        // The warmest band of the normalised scale (the palette's last colour) is the cone.
        const QRgb warmest = mapdraw::ColourScale::palette().back().rgb();
        const double side = std::min(bmp.width() - std::max(34.0, bmp.width() * 0.18), double(bmp.height()));
        const QPointF centre(side / 2, bmp.height() / 2.0);
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < int(side); ++x)
                if (bmp.pixel(x, y) == warmest) {
                    sx += x + 0.5 - centre.x();
                    sy += centre.y() - (y + 0.5);
                    ++n;
                }
        ASSERT_GT(n, 20);
        const double drawn = std::atan2(sy / n, sx / n) * 180.0 / M_PI;
        const double onEye = std::atan2(r.y_mm, r.x_mm) * 180.0 / M_PI;
        double diff = std::fmod(std::abs(drawn - onEye), 360.0);
        diff = std::min(diff, 360.0 - diff);
        EXPECT_LT(diff, 20.0) << "cone drawn at " << drawn << " deg, on the eye at " << onEye << " deg";
    }
}
