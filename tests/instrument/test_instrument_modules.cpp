// The reference capture and processing modules through their bindings: what the program and
// the calibration window rely on.
#include "InstrumentTestSupport.h"

#include "Bmp.h"
#include "ModuleStream.h"
#include "TextCodec.h"
#include "UBCapturaDLL.h"
#include "UBCapturaOrtoDLL.h"
#include "UBProcDLL.h"
#include "UBProcOrtoDLL.h"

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
    capture.Digitalizar(nullptr, central, lateral, LUMETRA_EYE_LEFT, run().info(), "Digitalizando Imagem do Olho");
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
    ASSERT_TRUE(decodeBmp(reinterpret_cast<const uint8_t*>(rings.constData()), size_t(rings.size()), ringImage));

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
    UBCapturaOrtoDLL capture;
    ASSERT_TRUE(capture.bind(staged("CapturaOrto.so")));
    ModuleStream c0, c1, c2, c3, l0, l1, l2, l3;
    const OrthoStreams central{&c0, &c1, &c2, &c3}, lateral{&l0, &l1, &l2, &l3};
    capture.Digitalizar(nullptr, central, lateral, LUMETRA_EYE_RIGHT, run().info(), "Digitalizando Imagem do Olho");
    for (ModuleStream* s : central)
        ASSERT_FALSE(s->isEmpty());
    EXPECT_NE(c0.bytes(), c1.bytes()); // four frames, each with its own camera noise

    UBProcOrtoDLL processing;
    ASSERT_TRUE(processing.bind(staged("ProcessamentoOrto.so")));
    for (ModuleStream* s : central)
        s->rewind();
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
