// The example exams of the browser's "Exemplos" page, as provisioning measures them: every item of
// every row loads as an exam and is a plausible cornea (no spike at the apex, powers of an eye).
#include "browser/BrowserMaps.h"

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
