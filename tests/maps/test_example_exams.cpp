// The example exams of the browser's "Exemplos" page, as provisioning measures them: every item of
// every row loads as an exam and is a plausible cornea (no spike at the apex, powers of an eye).
#include "browser/BrowserMaps.h"

#include "InstrumentNominal.h"
#include "KeratoconusIndices.h"
#include "UBMapOperation.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lumetra;

TEST(ExampleExams, EveryExampleLoadsAsAPlausibleMeasuredCornea)
{
    const QString dir = QStringLiteral(LUMETRA_STAGE_DIR "/Exemplos");
    for (const ExampleRow& row : exampleRows())
        for (const QString& caption : row.items) {
            const QString name = exampleName(caption);
            TBMapOperation exam;
            ASSERT_TRUE(exam.CarregaExame(QDir(dir).filePath(name))) << name.toStdString();
            const TMatrizAngAnel d = exam.matrizD();
            const TMatrizAng n = exam.aneisPorMeridiano();
            double lo = 1e9, hi = -1e9, ring1Lo = 1e9, ring1Hi = -1e9;
            int drawable = 0;
            for (int i = 0; i < 360; ++i) {
                // Measured by the simulated instrument with the 16-ring cone: an irregular cornea
                // loses rings on some meridians, but the map must be drawable almost everywhere.
                EXPECT_LE(n[std::size_t(i)], 16) << name.toStdString();
                drawable += n[std::size_t(i)] >= 2;
                for (int j = 0; j <= n[std::size_t(i)]; ++j) {
                    lo = std::min(lo, d[i][j]);
                    hi = std::max(hi, d[i][j]);
                }
                ring1Lo = std::min(ring1Lo, d[i][1]);
                ring1Hi = std::max(ring1Hi, d[i][1]);
            }
            EXPECT_GE(drawable, 324) << name.toStdString(); // nine meridians in ten
            EXPECT_GT(lo, 30.0) << name.toStdString();
            EXPECT_LT(hi, 90.0) << name.toStdString(); // the irregular and keratoconic ones reach the 70s
            // The apex lies among its neighbours on the first ring: no spike.
            EXPECT_GE(d[0][0], ring1Lo - 0.5) << "spike at the apex of " << name.toStdString();
            EXPECT_LE(d[0][0], ring1Hi + 0.5) << "spike at the apex of " << name.toStdString();
        }
}

TEST(ExampleExams, KeratoconusExamplesLookLikeTheirCondition)
{
    // "Ceratocone - Central": the steepest point of the tangential map lies in the central 1 mm
    // and is a cone's (47 D and more). "Ceratocone - Periférico": it lies inferior, 2 mm or more
    // from the centre, and is a cone's too (50 D and more). Neither has a cool zone at the apex:
    // no meridian's apex power more than 2 D below the mean of the first ring, which a toric's
    // own cylinder stays within (it read 38 D beside a 43 D first ring; a broad cone 3 mm out
    // flattened the centre by 2.2 D).
    struct Row
    {
        const char* prefix;
        bool central;
    } rows[] = {{"Central", true}, {"Periférico", false}};
    const QString dir = QStringLiteral(LUMETRA_STAGE_DIR "/Exemplos");
    for (const Row& row : rows)
        for (int k = 1; k <= 6; ++k) {
            const QString name = QString::fromUtf8(row.prefix) + QStringLiteral("0%1").arg(k);
            SCOPED_TRACE(name.toStdString());
            TBMapOperation exam;
            ASSERT_TRUE(exam.CarregaExame(QDir(dir).filePath(name)));
            const TMatrizAngAnel& d = exam.refMatrizD();
            double ring1 = 0, apexLow = 1e9;
            for (int i = 0; i < 360; ++i) {
                ring1 += d[i][1] / 360.0;
                apexLow = std::min(apexLow, d[i][0]);
            }
            EXPECT_GE(apexLow, ring1 - 2.0) << "cool zone at the apex";
            const double F = kNominalCorrectionFactor_mm, z0 = kNominalWorkingDistance_mm;
            const int rings = 16;
            TBFuncoesMapas maps(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), F, z0,
                                QStringLiteral("2"), rings);
            maps.DefineTipoMapa(1);
            const TangentialSteepestPoint p = tangentialSteepestPoint(maps.gradePotencia(), F);
            ASSERT_TRUE(p.found);
            if (row.central) {
                EXPECT_LE(p.distance_mm, 1.0);
                EXPECT_GE(p.power_D, 47.0);
            } else {
                EXPECT_GE(p.distance_mm, 2.0);
                EXPECT_LT(p.y_mm, 0.0);
                EXPECT_GE(p.power_D, 50.0);
            }
        }
}
