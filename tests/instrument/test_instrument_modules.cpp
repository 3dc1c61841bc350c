// The reference capture and processing modules through their bindings: what the program and
// the calibration window rely on.
#include "InstrumentTestSupport.h"
#include "RefusalText.h"

#include "Bmp.h"
#include "ConeLibrary.h"
#include "MessageService.h"
#include "ModuleStream.h"
#include "TextCodec.h"
#include "UBCapturaDLL.h"
#include "UBCapturaOrtoDLL.h"
#include "UBExamFiles.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"
#include "UBProcDLL.h"
#include "UBProcOrtoDLL.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <random>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

namespace {

QString staged(const char* module)
{
    return QString::fromUtf8(LUMETRA_STAGE_DIR) + QStringLiteral("/Modulos/") + QString::fromLatin1(module);
}

QByteArray bitmap(const GrayImage& image)
{
    const std::vector<uint8_t> bytes = encodeBmp(image);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Presses a button of the capture window once it is up.
void pressWhenShown(const char* button)
{
    QTimer::singleShot(300, [button] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return pressWhenShown(button);
        if (auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button)))
            b->click();
    });
}

// The four captures of one eye through the orthokeratology capture module, rewound.
struct OrthoCaptures
{
    ModuleStream c0, c1, c2, c3;
    OrthoStreams central{&c0, &c1, &c2, &c3};

    explicit OrthoCaptures(PipelineRunner& run)
    {
        UBCapturaOrtoDLL capture;
        EXPECT_TRUE(capture.bind(staged("CapturaOrto.so")));
        ModuleStream l0, l1, l2, l3;
        const OrthoStreams lateral{&l0, &l1, &l2, &l3};
        capture.Digitalizar(nullptr, central, lateral, LUMETRA_EYE_RIGHT, run.info(),
                            "Digitalizando Imagem do Olho");
        for (ModuleStream* s : central)
            s->rewind();
    }
};

} // namespace

class InstrumentModules : public InstrumentTest
{
};

TEST_F(InstrumentModules, EachModuleBindsThroughItsKind)
{
    UBCapturaDLL capture;
    UBCapturaOrtoDLL orthoCapture;
    UBProcDLL processing;
    UBProcOrtoDLL orthoProcessing;
    EXPECT_TRUE(capture.bind(staged("Captura.so")));
    EXPECT_TRUE(orthoCapture.bind(staged("CapturaOrto.so")));
    EXPECT_TRUE(processing.bind(staged("Processamento.so")));
    EXPECT_TRUE(orthoProcessing.bind(staged("ProcessamentoOrto.so")));
    // The processing module is not a capture module and the other way round.
    EXPECT_FALSE(UBProcDLL().bind(staged("Captura.so")));
    EXPECT_FALSE(UBCapturaDLL().bind(staged("Processamento.so")));
}

TEST_F(InstrumentModules, HeadlessCaptureGivesBothBitmapsOfTheFrameSize)
{
    ASSERT_TRUE(run().setEye(eye(7.6, 7.9, 100)));
    UBCapturaDLL capture;
    ASSERT_TRUE(capture.bind(staged("Captura.so")));
    ModuleStream central, lateral;
    capture.Digitalizar(nullptr, central, lateral, LUMETRA_EYE_LEFT, run().info(),
                        "Digitalizando Imagem do Olho");
    const QImage front = QImage::fromData(central.bytes(), "BMP");
    const QImage side = QImage::fromData(lateral.bytes(), "BMP");
    EXPECT_EQ(front.size(), QSize(640, 480));
    EXPECT_EQ(side.size(), QSize(640, 480));
    // The rings are bright on a dark eye.
    EXPECT_GT(qGray(front.pixel(320 + 15, 240)), 120);
}

TEST_F(InstrumentModules, CaptureWindowCancelCaptureAndAutomaticCapture)
{
    ASSERT_TRUE(run().setEye(eye(7.8, 7.8)));
    QWidget owner;
    owner.show();

    pressWhenShown("btnCancelar");
    EXPECT_TRUE(run().capture(LUMETRA_EYE_RIGHT, "Digitalizando Imagem do Olho", &owner).isEmpty());

    pressWhenShown("btnCapturar");
    EXPECT_FALSE(run().capture(LUMETRA_EYE_RIGHT, "Digitalizando Imagem do Olho", &owner).isEmpty());

    // Automatic capture: nobody presses anything.
    run().info().AutoCapture = 1;
    run().info().AutoCaptureDelay = 100;
    EXPECT_FALSE(run().capture(LUMETRA_EYE_RIGHT, "Digitalizando Imagem do Olho", &owner).isEmpty());
}

TEST_F(InstrumentModules, MissingModelEyeCapturesNothing)
{
    // No model-eye file was written: the capture leaves the stream empty (and says why on
    // standard error, there being no window).
    EXPECT_TRUE(run().capture(LUMETRA_EYE_RIGHT).isEmpty());
    // A sphere needs no model eye, but it needs a radius in the caption.
    EXPECT_FALSE(run().capture(LUMETRA_CALIBRATION_SPHERE, "Digitalizando Esfera (7,73)").isEmpty());
    EXPECT_TRUE(run().capture(LUMETRA_CALIBRATION_SPHERE, "Digitalizando Esfera").isEmpty());
}

TEST_F(InstrumentModules, ProcessingRefusesImagesWithoutRings)
{
    ASSERT_TRUE(run().setEye(eye(7.8, 7.8)));
    const QByteArray rings = run().capture(LUMETRA_EYE_RIGHT);
    GrayImage ringImage;
    ASSERT_TRUE(
        decodeBmp(reinterpret_cast<const uint8_t*>(rings.constData()), size_t(rings.size()), ringImage));

    GrayImage noise(640, 480);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.0f, 255.0f);
    for (float& v : noise.pixels)
        v = uni(rng);
    // A photograph-like scene: smooth shading and a few bright discs and bars, no ring nest.
    GrayImage photo(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            double v = 60 + 80.0 * x / 640 + 40 * std::sin(y / 37.0);
            for (const auto& [cx, cy, r] : {std::tuple{200, 150, 40}, {450, 300, 25}, {320, 240, 60}})
                if (std::hypot(x - cx, y - cy) < r)
                    v = 230;
            if (y > 400 && (x / 20) % 2 == 0)
                v = 220;
            photo.at(x, y) = float(v);
        }
    GrayImage cropped(600, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 600; ++x)
            cropped.at(x, y) = ringImage.at(x + 20, y);

    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a bitmap", QByteArray("this is a text, not a picture of rings")},
        {"black", bitmap(GrayImage(640, 480, 0.0f))},
        {"noise", bitmap(noise)},
        {"photograph", bitmap(photo)},
        {"wrong size", bitmap(cropped)},
    };
    for (const Case& c : cases) {
        const ProcessedExam e = run().process(c.bytes);
        EXPECT_NE(e.result, 1) << c.name;
        // Nothing is written into the outputs of a refused image.
        EXPECT_EQ(e.aneis[0], 0) << c.name;
        EXPECT_EQ(e.m[10][1], 0.0) << c.name;
        EXPECT_EQ(e.indConf, 0.0) << c.name;
    }
    const ProcessedExam good = run().process(rings);
    EXPECT_EQ(good.result, 1);
    EXPECT_NEAR(good.centroX, 319.5, 0.1);
    EXPECT_NEAR(good.centroY, 239.5, 0.1);
    EXPECT_GT(good.indConf, 95.0);
}

TEST_F(InstrumentModules, EyelidLimitsTheUpperMeridiansAndPupilIsReported)
{
    ModelEye e = eye(7.8, 7.8);
    e.upperLid_mm = 2.0;
    e.pupilRadius_mm = 1.6;
    e.dx_mm = 0.2;
    ASSERT_TRUE(run().setEye(e));
    const ProcessedExam exam = run().process(run().capture(LUMETRA_EYE_RIGHT));
    ASSERT_EQ(exam.result, 1);
    // Meridian 89 points up (90 degrees), 269 down.
    EXPECT_LT(exam.aneis[89], exam.aneis[269]);
    EXPECT_LT(exam.aneis[89], 20);
    EXPECT_EQ(exam.aneis[269], 32);
    EXPECT_LT(exam.indConf, 95.0);
    // Auxiliares: pupil centre (px) and radius (px), highest ring limit.
    EXPECT_NEAR(exam.aux[0], 319.5 + 0.2 / 0.02, 2);
    EXPECT_NEAR(exam.aux[1], 239.5, 2);
    EXPECT_NEAR(exam.aux[2], 1.6 / 0.02, 4);
    EXPECT_EQ(exam.aux[3], 32);
    // The ring centre moves with the eye (a little less than the apex: the rings' pictures are
    // centred between the sphere's centre and the instrument axis).
    EXPECT_NEAR(exam.centroX, 319.5 + 0.2 / 0.02, 1.0);
    EXPECT_NEAR(exam.centroY, 239.5, 0.2);
}

TEST_F(InstrumentModules, SphereFileHoldsTheReferenceAndOneRadiusPerRing)
{
    for (const char* text : {"7,73", "7.73"}) {
        const QByteArray file = run().processSphere(run().captureSphere(7.73), QString::fromLatin1(text));
        const QStringList lines = splitLines(file);
        ASSERT_EQ(lines.size(), 33) << text;
        EXPECT_EQ(lines[0], "7.73");
        for (qsizetype k = 1; k < lines.size(); ++k)
            EXPECT_NEAR(lines[k].toDouble(), 7.73, 0.01) << "ring " << k;
    }
    // A sphere of another radius than the text says is still measured as what it is.
    const QStringList other = splitLines(run().processSphere(run().captureSphere(8.91), "8.91"));
    ASSERT_EQ(other.size(), 33);
    EXPECT_NEAR(other[5].toDouble(), 8.91, 0.01);
    // No rings, no sphere file.
    EXPECT_TRUE(run().processSphere(bitmap(GrayImage(640, 480, 0.0f)), "7.73").isEmpty());
}

TEST_F(InstrumentModules, OrthokeratologyFourCapturesAndTheirSummary)
{
    ModelEye e = eye(7.9, 7.9, 0, -0.2);
    e.noise_grey = 3;
    ASSERT_TRUE(run().setEye(e));
    OrthoCaptures captures(run());
    const OrthoStreams& central = captures.central;
    for (ModuleStream* s : central)
        ASSERT_FALSE(s->isEmpty());
    EXPECT_NE(captures.c0.bytes(), captures.c1.bytes()); // four frames, each with its own camera noise

    UBProcOrtoDLL processing;
    ASSERT_TRUE(processing.bind(staged("ProcessamentoOrto.so")));
    ModuleStream m, d, summary;
    double indConf[4] = {};
    const std::optional<int32_t> result =
        processing.ProcessaImagem(nullptr, central, m, d, summary, indConf, run().info(), run().paths());
    ASSERT_EQ(result.value_or(0), 1);
    const QStringList mLines = m.lines(), dLines = d.lines(), s = summary.lines();
    ASSERT_EQ(mLines.size(), 4 * 360);
    ASSERT_EQ(dLines.size(), 4 * 360);
    ASSERT_EQ(s.size(), 16);
    // Line format of m.txt: 33 values "00.00", each followed by a space.
    EXPECT_EQ(mLines[0].count(u' '), 33);
    EXPECT_TRUE(mLines[0].startsWith("00.00 "));
    EXPECT_TRUE(dLines[720].endsWith(' '));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s[4 * k + 2].toDouble(), 7.9, 0.02) << "Raio of capture " << k;
        // Sagittal depth of a 7.9 mm cornea with Q -0.2 at 3.5 mm from the centre.
        const double c = 1 / 7.9, h = 3.5, q = -0.2;
        const double sag = c * h * h / (1 + std::sqrt(1 - (1 + q) * c * c * h * h));
        EXPECT_NEAR(s[4 * k].toDouble(), sag, 0.01) << "Sag of capture " << k;
        EXPECT_LT(s[4 * k + 1].toDouble(), 0.0) << "Div: a prolate cornea flattens outwards";
        // The unused fourth line still holds a number: the host reads all 16 as numbers.
        EXPECT_EQ(s[4 * k + 3], QStringLiteral("0")) << "capture " << k;
        EXPECT_GT(indConf[k], 95.0);
    }
}

namespace {

// The orthokeratology map types of one exam's matrices (the ring limits as the orthokeratology
// save stores them: the ring count on every meridian): every meridian draws, with powers of a
// cornea, and the keratometry has its zone on every meridian.
void expectOrthoMapsDraw(const TMatrizAngAnel& m, const TMatrizAngAnel& d, int ringCount,
                         const char* coneType, double k1_D, double k2_D, const std::string& what)
{
    ConeLibrary cone;
    ASSERT_TRUE(cone.bind(QString::fromUtf8(LUMETRA_STAGE_DIR) + QStringLiteral("/ViruZere.so")));
    for (int type : {4, 5, 6}) {
        SCOPED_TRACE(what + ", map type " + std::to_string(type));
        TMatrizAngAnel D = d;
        TMatrizAng n{};
        n.fill(ringCount);
        const double f = 0.02, z0 = 60.0;
        RecordingMessageService quiet;
        ScopedMessageService scope(&quiet);
        TBFuncoesMapas maps(D, m, n, f, z0, QString::fromLatin1(coneType), ringCount, &cone);
        maps.DefineTipoMapa(type);
        EXPECT_TRUE(quiet.shown.isEmpty());
        int emptyMeridians = 0;
        double low = 1e9, high = 0;
        for (int i = 0; i < lumetra::kMeridians; ++i) {
            int filled = 0;
            for (int k = 0; k < kGridSamples; ++k)
                if (const double v = maps.gradePotencia()[size_t(i)][size_t(k)]; v != 0.0) {
                    ++filled;
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            emptyMeridians += filled < 150; // 3 mm of the 16-ring cone's 4 mm at least
        }
        EXPECT_EQ(emptyMeridians, 0);
        EXPECT_GT(low, 30.0);
        EXPECT_LT(high, 60.0);
        if (type == 4) {
            const TDadosCeratometria k = maps.Ceratometria(1.5);
            EXPECT_NEAR(k.K1, k1_D, 0.3);
            EXPECT_NEAR(k.K2, k2_D, 0.3);
        }
    }
}

} // namespace

TEST_F(InstrumentModules, OrthokeratologyLinesReachTheRingCountOnEveryMeridianAndDraw)
{
    // An upper lid covers the outer rings of the upper meridians: the orthokeratology lines still
    // carry every ring on every meridian, increasing, so that the orthokeratology maps draw.
    ModelEye e = eye(7.8, 7.8, 0, -0.2);
    e.upperLid_mm = 2.0;
    ASSERT_TRUE(run().setEye(e));
    OrthoCaptures captures(run());
    const OrthoStreams& central = captures.central;
    UBProcOrtoDLL processing;
    ASSERT_TRUE(processing.bind(staged("ProcessamentoOrto.so")));
    ModuleStream m, d, summary;
    double indConf[4] = {};
    ASSERT_EQ(processing.ProcessaImagem(nullptr, central, m, d, summary, indConf, run().info(), run().paths())
                  .value_or(0),
              1);
    const TMatrizAngAnel mm = LeBlocoMatriz(m.lines(), 0), dd = LeBlocoMatriz(d.lines(), 0);
    for (int i = 0; i < lumetra::kMeridians; ++i)
        for (int j = 1; j <= 32; ++j) {
            ASSERT_GT(mm[size_t(i)][size_t(j)], mm[size_t(i)][size_t(j - 1)])
                << "meridian " << i << " ring " << j;
            ASSERT_GT(dd[size_t(i)][size_t(j)], 30.0) << "meridian " << i << " ring " << j;
        }
    EXPECT_LT(indConf[0], 95.0); // the lid still costs confidence
    expectOrthoMapsDraw(mm, dd, 32, "4", 337.5 / 7.8, 337.5 / 7.8, "fresh exam with a lid");
}

TEST_F(InstrumentModules, ShippedOrthokeratologyExamplesDraw)
{
    const QString dir = QString::fromUtf8(LUMETRA_STAGE_DIR) + QStringLiteral("/Exemplos/");
    // R1 and R2 of the examples' model eyes (tools/workstation/provision.d/30-examples.sh).
    const double radii[][2] = {{7.70, 7.85}, {7.85, 7.95}, {7.95, 8.05}, {8.05, 8.15}};
    for (int k = 1; k <= 4; ++k) {
        const QString prefix = dir + QStringLiteral("Orto0%1").arg(k);
        if (!QFile::exists(prefix + QStringLiteral("a.txt")))
            GTEST_SKIP() << "no examples in the stage (tools/provision.sh makes them)";
        RecordingMessageService quiet;
        ScopedMessageService scope(&quiet);
        TBMapOperation exam;
        ASSERT_TRUE(exam.CarregaExame(prefix));
        for (int i = 0; i < lumetra::kMeridians; ++i)
            ASSERT_EQ(exam.refAneisPorMeridiano()[size_t(i)], 16) << "Orto0" << k << " meridian " << i;
        expectOrthoMapsDraw(exam.refMatrizM(), exam.refMatrizD(), 16, "2", 337.5 / radii[k - 1][0],
                            337.5 / radii[k - 1][1], "Orto0" + std::to_string(k));
    }
}

TEST(RefusalTexts, EachCodeOfTheContractSaysWhatToDoAndAnUnknownOneItsNumber)
{
    struct Case
    {
        int32_t code;
        const char* says;
    };
    const Case table[] = {
        {LUMETRA_REFUSED_NOT_A_BITMAP, "não é um bitmap"},
        {LUMETRA_REFUSED_WRONG_SIZE, "640 x 480"},
        {LUMETRA_REFUSED_NO_RINGS, "os anéis não aparecem"},
        {LUMETRA_REFUSED_DAMAGED_RINGS, "pisque"},
        {LUMETRA_REFUSED_NO_CONE, "tipo de cone"},
        {LUMETRA_REFUSED_BAD_ARGUMENTS, "dados incompletos"},
        {LUMETRA_REFUSED_OUT_OF_FOCUS, "fora de foco"},
        {17, "o módulo recusou a imagem (código 17)"},
        {0, "o módulo recusou a imagem (código 0)"},
        {-3, "o módulo recusou a imagem (código -3)"},
    };
    for (const Case& c : table)
        EXPECT_TRUE(refusalText(c.code).contains(QString::fromUtf8(c.says))) << c.code;
}
