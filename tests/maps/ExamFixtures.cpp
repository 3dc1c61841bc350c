#include "ExamFixtures.h"

#include "UBExamFiles.h"

#include <cmath>

namespace lumetra::maps::test {

namespace {
constexpr double kDeg = M_PI / 180.0;
}

double meridianAngle(int meridian)
{
    return double(((179 - meridian) % 360 + 360) % 360);
}

PowerField toricField(double k1, double k2, int steepAxis_deg)
{
    return [=](double x, double y) {
        const double theta = std::atan2(y, x) - steepAxis_deg * kDeg;
        const double c = std::cos(theta);
        return k2 + (k1 - k2) * c * c - 0.12 * (x * x + y * y);
    };
}

PowerField keratoconusField()
{
    return [](double x, double y) {
        const double dx = x + 0.6, dy = y + 1.1;
        return 44.0 + 10.0 * std::exp(-(dx * dx + dy * dy) / (2 * 0.9 * 0.9)) - 0.1 * (x * x + y * y);
    };
}

ExamArrays makeExam(const PowerField& field, double correctionFactor, int rings)
{
    ExamArrays e;
    for (int i = 0; i < kMeridians; ++i) {
        const double a = meridianAngle(i) * kDeg;
        e.aneis[i] = rings;
        e.matrizD[i][0] = std::round(field(0, 0) * 100.0) / 100.0;
        e.matrizM[i][0] = 0;
        for (int j = 1; j <= rings; ++j) {
            const double hSphere = 0.30 + (j - 1) * (4.20 / (rings - 1));
            // A steeper cornea reflects the same ring nearer the centre.
            const double d = field(hSphere * std::cos(a), hSphere * std::sin(a));
            const double h = hSphere * (337.5 / d) / 7.8;
            e.matrizM[i][j] = std::round(h / correctionFactor * 100.0) / 100.0;
            e.matrizD[i][j] = std::round(field(h * std::cos(a), h * std::sin(a)) * 100.0) / 100.0;
        }
    }
    return e;
}

QString writeExam(const QString& examsDir, qint64 examCode, const ExamArrays& exam, int ringCount)
{
    ExamFileContext ctx;
    ctx.examsDir = examsDir;
    ctx.reportsDir = examsDir;
    ctx.ringCount = ringCount;
    GravaArquivoD(ctx, 1, examCode, exam.matrizD);
    GravaArquivoM(ctx, 1, examCode, exam.matrizM);
    GravaArquivoA(ctx, 1, examCode, exam.aneis, exam.centroX, exam.centroY, exam.auxiliares);
    return examFilePrefix(examsDir, 1, examCode);
}

TInfosVK deviceInfo()
{
    TInfosVK info{};
    info.ModelType = LUMETRA_MODEL_VK1200PX;
    info.ConeType = "4";
    info.CorrectionFactor = 0.02;
    info.Z0 = 60.0;
    info.MapIncrement = 0.5;
    info.AutoMapIncrement = 0;
    info.RingCount = 32;
    info.ShowGrid = 1;
    info.ShowPointKeratometry = 0;
    info.PointKeratometryColour = "Preta";
    return info;
}

} // namespace lumetra::maps::test
