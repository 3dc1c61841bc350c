// The instrument road under the clinics' locale (pt_BR.UTF-8, run by CTest with LC_ALL set):
// once Qt is up the C library's decimal point is a comma there, and every number the modules
// read or write must not notice.
#include "InstrumentTestSupport.h"

#include "TextCodec.h"

#include <QFile>
#include <QProcess>

#include <clocale>
#include <cstring>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

class InstrumentUnderBrazilianLocale : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        // The application object has set the C library to the environment's locale.
        const char* point = std::localeconv()->decimal_point;
        ASSERT_STREQ(point, ",") << "pt_BR.UTF-8 is not installed (tools/setup.sh generates it); LC_ALL="
                                 << qEnvironmentVariable("LC_ALL").toStdString();
    }
};

TEST_F(InstrumentUnderBrazilianLocale, ModelEyesSpheresCalibrationAndSummaries)
{
    // A toric through capture, processing, exam files and keratometry.
    const ModelEye toric = eye(7.4, 7.9, 30);
    const TrueKeratometry t = trueKeratometry(toric, 1.5, 0.02);
    const TDadosCeratometria k = measure(toric);
    EXPECT_NEAR(k.K1, t.k1_D, 0.03);
    EXPECT_NEAR(k.K2, t.k2_D, 0.03);
    EXPECT_LE(axisError(k.eixoCurvo, 30), 1);

    // The sphere caption and the radius text with either separator; the file with ".".
    for (const char* text : {"7,73", "7.73"}) {
        const QStringList lines =
            splitLines(run().processSphere(run().captureSphere(7.73), QString::fromLatin1(text)));
        ASSERT_EQ(lines.size(), 33) << text;
        EXPECT_EQ(lines[0], QStringLiteral("7.73"));
        EXPECT_TRUE(lines[1].contains(u'.') && !lines[1].contains(u',')) << lines[1].toStdString();
        EXPECT_NEAR(lines[1].toDouble(), 7.73, 0.01);
    }
    EXPECT_FALSE(run().capture(LUMETRA_CALIBRATION_SPHERE, "Digitalizando Esfera (8,05)").isEmpty());

    // The calibration is applied: a working-distance error is gone after it.
    auto offset = [](ModelEye e) {
        e.distanceError_mm = 0.5;
        return e;
    };
    EXPECT_GT(std::fabs(measure(offset(ModelEye::sphere(7.3))).K1 - 337.5 / 7.3), 0.2);
    ASSERT_TRUE(run().setEye(offset(ModelEye::sphere(7.8))));
    ASSERT_TRUE(run().calibrate());
    EXPECT_NEAR(measure(offset(ModelEye::sphere(7.3))).K1, 337.5 / 7.3, 0.02);
}

TEST_F(InstrumentUnderBrazilianLocale, CommandLineSimulatesAModelEyeWrittenWithCommas)
{
    const QString model = workDir() + QStringLiteral("/virgula.ini");
    QFile f(model);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[OD]\r\nR1=7,5\r\nR2=7.9\r\nEIXO=120\r\nQ=-0,2\r\n");
    f.close();
    const QString cli = QString::fromUtf8(LUMETRA_STAGE_DIR) + QStringLiteral("/lumetra-cli");
    QProcess p; // inherits LC_ALL
    p.start(cli, {"simulate", "--model", model, "--eye", "OD", "--central", workDir() + "/c.bmp"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    p.start(cli,
            {"process", "--image", workDir() + "/c.bmp", "--prefix", workDir() + "/Exames/1/2", "--orto"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\"Raio\"")) << out.toStdString();
}
