// "Visualizar" in a process with a QGuiApplication and no widgets at all, as a tool or service
// draws mini maps: the bitmap still comes, and the image control is not touched.
#include "ExamFixtures.h"

#include "ModuleStream.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::maps::test;

TEST(MapHeadless, VisualizarDrawsTheMiniMapWithoutWidgets)
{
    static int argc = 1;
    static char name[] = "test_map_headless";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    TBMapOperation exam;
    ASSERT_TRUE(exam.CarregaExame(writeExam(dir.path(), 1, makeExam(toricField(46, 43, 90)))));
    const TMatrizAngAnel m = exam.matrizM(), d = exam.matrizD();
    const TMatrizAng n = exam.aneisPorMeridiano();
    const TInfosVK info = deviceInfo();
    UBMapaDLL mapa;
    ASSERT_TRUE(mapa.bind(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/Axial.so")));
    ModuleStream out;
    // Without a QApplication there is no widget to ask for a size: a stray pointer must not
    // be followed.
    int notAWidget = 0;
    ASSERT_TRUE(mapa.Visualizar(nullptr, out, exam.centroX(), exam.centroY(),
                                reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                                reinterpret_cast<const TLumetraMatrixRow*>(d.data()),
                                exam.auxiliares().data(), info, &notAWidget));
    QImage bmp;
    ASSERT_TRUE(bmp.loadFromData(out.bytes(), "BMP"));
    EXPECT_EQ(bmp.size(), QSize(260, 200));
    EXPECT_EQ(bmp.pixelColor(2, 2), QColor(Qt::white));
    // The steep vertical meridian, 1 mm above the centre, is not the page colour.
    EXPECT_NE(bmp.pixelColor(bmp.height() / 2 + 1, bmp.height() / 2 - 40), QColor(Qt::white));
}
