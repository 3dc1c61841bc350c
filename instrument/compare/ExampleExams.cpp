// Build-time tool: writes the example exams of the browser's "Exemplos" page (NAMEd.txt,
// NAMEm.txt, NAMEa.txt in the examples directory): 16-ring exams of cone "2" whose corneas are
// plausible ones for their row, each a smooth power field reflected by the 16 rings.
//
//   lumetra-example-exams DIR

#include "UBExamFiles.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using lumetra::TAuxiliares;
using lumetra::TMatrizAng;
using lumetra::TMatrizAngAnel;

constexpr double kDeg = M_PI / 180.0;
constexpr int kRings = 16;
constexpr double kMmPerUnit = 0.02;

/// Power in dioptres at a point of the cornea (mm, x to the examiner's right, y up).
using Field = std::function<double(double x, double y)>;

double gauss(double x, double y, double cx, double cy, double s)
{
    const double dx = x - cx, dy = y - cy;
    return std::exp(-(dx * dx + dy * dy) / (2 * s * s));
}

Field toric(double k1, double k2, double axis_deg)
{
    return [=](double x, double y) {
        const double c = std::cos(std::atan2(y, x) - axis_deg * kDeg);
        return k2 + (k1 - k2) * c * c - 0.12 * (x * x + y * y);
    };
}

struct Example
{
    QString name;
    Field field;
};

bool write(const QString& dir, const Example& e)
{
    TMatrizAngAnel m{}, d{};
    TMatrizAng n{};
    const TAuxiliares aux{0, 0, 0, 0};
    // The apex value is the mean around it: a toric field has no single value at its centre.
    double apex = 0;
    for (int k = 0; k < 360; ++k)
        apex += e.field(0.05 * std::cos(k * kDeg), 0.05 * std::sin(k * kDeg)) / 360.0;
    for (int i = 0; i < 360; ++i) {
        const double a = double(((179 - i) % 360 + 360) % 360) * kDeg;
        n[std::size_t(i)] = kRings;
        d[i][0] = std::round(apex * 100.0) / 100.0;
        for (int j = 1; j <= kRings; ++j) {
            const double hSphere = 0.30 + (j - 1) * (4.20 / (kRings - 1));
            const double p = e.field(hSphere * std::cos(a), hSphere * std::sin(a));
            const double h =
                hSphere * (337.5 / p) / 7.8; // a steeper cornea reflects the ring nearer the centre
            m[i][j] = std::round(h / kMmPerUnit * 100.0) / 100.0;
            d[i][j] = std::round(e.field(h * std::cos(a), h * std::sin(a)) * 100.0) / 100.0;
        }
    }
    lumetra::ExamFileContext ctx;
    const QString tmp = dir + QStringLiteral("/.gerando");
    ctx.examsDir = tmp;
    ctx.reportsDir = tmp;
    ctx.ringCount = kRings;
    try {
        lumetra::GravaArquivoD(ctx, 0, 1, d);
        lumetra::GravaArquivoM(ctx, 0, 1, m);
        lumetra::GravaArquivoA(ctx, 0, 1, n, 320.0, 240.0, aux);
    } catch (...) {
        return false;
    }
    const QString prefix = lumetra::examFilePrefix(tmp, 0, 1);
    for (const char* part : {"d.txt", "m.txt", "a.txt"}) {
        const QString target = dir + QLatin1Char('/') + e.name + QLatin1String(part);
        QFile::remove(target);
        if (!QFile::rename(prefix + QLatin1String(part), target))
            return false;
    }
    QDir(tmp).removeRecursively();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: lumetra-example-exams DIRETORIO\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QList<Example> examples;
    for (int k = 1; k <= 6; ++k) {
        const bool os = k >= 5;
        const double mirror = os ? -1.0 : 1.0; // the left eye mirrors the right one
        const auto id = [k](const char* base) {
            return QString::fromUtf8(base) + QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
        };
        // Central keratoconus: a cone near the apex, steeper from one example to the next.
        examples.push_back({id("Central"), [=](double x, double y) {
                                return 45.0 + (3.0 + 1.2 * k) * gauss(x, y, mirror * 0.3, -0.4, 1.0) -
                                       0.1 * (x * x + y * y);
                            }});
        // Peripheral (inferior) keratoconus: the cone well below the centre, smooth at the apex.
        examples.push_back({id("Periférico"), [=](double x, double y) {
                                return 43.5 + (2.5 + 0.9 * k) * gauss(x, y, mirror * -0.6, -2.3, 1.1) -
                                       0.08 * (x * x + y * y);
                            }});
        // Regular astigmatism: a symmetric bow tie, with-the-rule and against-the-rule.
        examples.push_back(
            {id("Regular"), toric(44.0 + 0.5 * k, 42.5, k % 2 ? 90.0 : 180.0 - (os ? 10.0 : 0.0))});
        // Irregular astigmatism: a bow tie with unequal, skewed lobes.
        examples.push_back({id("Irregular"), [=](double x, double y) {
                                const Field base = toric(43.5 + 0.4 * k, 42.5, 80.0);
                                return base(x, y) + 1.5 * gauss(x, y, mirror * 0.8, -1.6, 0.9) -
                                       0.8 * gauss(x, y, mirror * -0.7, 1.5, 1.0);
                            }});
        // Normal: near-spherical corneas with a little with-the-rule astigmatism.
        examples.push_back({id("Normal"), toric(43.0 + 0.25 * k + 0.5, 43.0 + 0.25 * k, 90.0)});
    }
    // Orthokeratology: a central zone flattened by the lens, a steeper ring around it.
    for (int k = 1; k <= 4; ++k)
        examples.push_back(
            {QStringLiteral("Orto%1").arg(k, 2, 10, QLatin1Char('0')), [=](double x, double y) {
                 const double r = std::hypot(x, y);
                 return 43.5 - (1.0 + 0.6 * k) * std::exp(-std::pow(r / 1.8, 4)) +
                        1.2 * std::exp(-std::pow((r - 2.6) / 0.6, 2)) - 0.08 * r * r;
             }});
    for (const Example& e : examples)
        if (!write(dir, e)) {
            std::fprintf(stderr, "não foi possível gravar o exemplo %s\n", qPrintable(e.name));
            return 1;
        }
    return 0;
}
