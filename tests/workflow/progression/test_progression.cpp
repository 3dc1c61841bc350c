// The progression of one eye over time: the verdict's rule on made-up series (a table), then a
// patient whose exams are rendered by the simulated instrument from a cone growing by known
// steps, and one with a stable cone under fresh camera noise, stored in a real database; the
// window's table and plot carry the numbers of the JSON.
#include "ClinicFixture.h"
#include "RenderedSeries.h"

#include "progression/ProgressionChart.h"
#include "progression/ProgressionOpener.h"
#include "progression/ProgressionSeries.h"
#include "progression/UfrmEvolucao.h"

#include "FileDigests.h"
#include "UBExamFiles.h"
#include "UBIniSettings.h"
#include "UDExames.h"
#include "lumetra_module.h"
#include "report/ReportProgression.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace lumetra;
using namespace lumetra::test;
using namespace lumetra::sim;

namespace {

ProgressionExam madeUp(int code, const QDate& date, double kmax, bool included = true)
{
    ProgressionExam e;
    e.row.code = code;
    e.row.date = date;
    e.row.confidence = included ? 95 : 40;
    e.measured = true;
    e.included = included;
    if (!included)
        e.exclusion = QStringLiteral("índice de confiança 40 abaixo do mínimo de 90 (INDICECONF)");
    e.value.fill(45.0);
    e.value[size_t(ProgressionIndex::Kmax)] = kmax;
    return e;
}

RepeatabilityLimits kmaxLimit(double limit)
{
    RepeatabilityLimits r = RepeatabilityLimits::referenceInstrument();
    r.limit[size_t(ProgressionIndex::Kmax)] = limit;
    return r;
}

TEST(ProgressionVerdict, Table)
{
    struct Row
    {
        const char* name;
        std::vector<double> kmax; // NaN: an exam greyed out (low confidence)
        double limit;
        std::vector<bool> progressed; // per exam
        bool verdict;
        const char* sentence; // a part of the verdict
    };
    const double X = std::nan("");
    const Row rows[] = {
        {"stable within the 1 D floor",
         {48.0, 48.4, 48.9},
         0.5,
         {false, false, false},
         false,
         "Sem progressão"},
        {"rise above the floor",
         {48.0, 48.6, 49.3},
         0.5,
         {false, false, true},
         true,
         "Aumento de Kmax de 1.3 D desde 10/01/2025 (acima da repetibilidade de 0.5 D)"},
        {"the limit above the floor decides",
         {48.0, 49.3, 49.7},
         1.5,
         {false, false, true},
         true,
         "acima da repetibilidade de 1.5 D"},
        {"exactly at the threshold is not a rise",
         {48.0, 49.0},
         0.5,
         {false, false},
         false,
         "Sem progressão"},
        {"a greyed first exam is not the baseline",
         {X, 47.0, 48.5},
         0.5,
         {false, false, true},
         true,
         "desde 10/05/2025"},
        {"a greyed exam never counts", {48.0, X, 48.2}, 0.5, {false, false, false}, false, "Sem progressão"},
        {"the latest exam gives the verdict",
         {48.0, 49.5, 48.4},
         0.5,
         {false, true, false},
         false,
         "Sem progressão"},
        {"one exam cannot say", {48.0}, 0.5, {false}, false, "mais um exame"},
        {"no exam counts", {X, X}, 0.5, {false, false}, false, "Nenhum exame deste olho pode servir de base"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QList<ProgressionExam> exams;
        QDate d(2025, 1, 10);
        for (size_t i = 0; i < r.kmax.size(); ++i, d = d.addMonths(4))
            exams << madeUp(int(i) + 1, d, std::isnan(r.kmax[i]) ? 60.0 : r.kmax[i], !std::isnan(r.kmax[i]));
        const ProgressionSeries s = judgeProgression(exams, kmaxLimit(r.limit));
        ASSERT_EQ(s.exams.size(), qsizetype(r.progressed.size()));
        for (size_t i = 0; i < r.progressed.size(); ++i)
            EXPECT_EQ(s.exams[qsizetype(i)].progressed, r.progressed[i]) << "exam " << i;
        EXPECT_EQ(s.progression, r.verdict);
        EXPECT_TRUE(s.verdict.contains(QString::fromUtf8(r.sentence))) << s.verdict.toStdString();
        EXPECT_EQ(s.threshold_D, std::max(1.0, r.limit));
    }
}

TEST(ProgressionVerdict, ChangesAgainstBaselineAndPrevious)
{
    QList<ProgressionExam> exams{madeUp(1, QDate(2025, 1, 1), 48.0),
                                 madeUp(2, QDate(2025, 2, 1), 50.0, false),
                                 madeUp(3, QDate(2025, 3, 1), 48.5), madeUp(4, QDate(2025, 4, 1), 49.25)};
    const ProgressionSeries s = judgeProgression(exams, kmaxLimit(0.5));
    const auto kmax = size_t(ProgressionIndex::Kmax);
    EXPECT_EQ(s.baseline, 0);
    EXPECT_TRUE(std::isnan(s.exams[0].fromBaseline[kmax]));
    EXPECT_TRUE(std::isnan(s.exams[1].fromBaseline[kmax])) << "a greyed exam has no change";
    EXPECT_DOUBLE_EQ(s.exams[2].fromBaseline[kmax], 0.5);
    EXPECT_DOUBLE_EQ(s.exams[2].fromPrevious[kmax], 0.5) << "the previous exam is the last that counts";
    EXPECT_DOUBLE_EQ(s.exams[3].fromBaseline[kmax], 1.25);
    EXPECT_DOUBLE_EQ(s.exams[3].fromPrevious[kmax], 0.75);
    EXPECT_TRUE(s.exams[3].progressed);

    // The CSV: a header with units, the greyed exam's changes empty rather than 0.
    const QList<QByteArray> lines = progressionCsv(s).split('\n');
    EXPECT_TRUE(lines[0].contains("Kmax (D)")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("KISA% (%)"));
    EXPECT_TRUE(lines[2].contains("\"fora: "));
    EXPECT_TRUE(lines[2].contains("50.00,,"));
}

// A database that cannot be read: the report's sentence says the evolution was not assessed,
// nothing escapes to the caller and no engine text reaches the page.
TEST(ProgressionVerdict, AnUnreadableDatabaseLeavesTheReportSentenceUnassessed)
{
    TBIniSettings settings;
    settings.setFileNameOverride(QStringLiteral(LUMETRA_STAGE_DIR "/VK1200.ini"));
    settings.LoadAll(LUMETRA_MODEL_VK1200PX);
    TDMPrincipal unconnected;
    installReportProgression(unconnected, &settings);
    QString verdict = QStringLiteral("unset");
    EXPECT_NO_THROW(verdict = report::progressionVerdictFor(1, QStringLiteral("OD"), 1));
    report::setProgressionVerdictProvider({});
    EXPECT_TRUE(verdict.isEmpty()) << verdict.toStdString();
    EXPECT_EQ(report::progressionPhrase(QStringLiteral("Evolução: {EVOLUCAO}."), verdict),
              QStringLiteral("Evolução não avaliada para este exame."));
}

// lumetra-cli progression on a workstation of its own: the JSON and, with --csv, the table;
// a patient code that is not a number is refused as a usage error.
TEST(ProgressionCli, JsonCsvAndUsage)
{
    QTemporaryDir dir;
    const QString ws = dir.filePath(QStringLiteral("estacao"));
    QProcess provision;
    provision.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), {QStringLiteral("provision"), ws});
    ASSERT_TRUE(provision.waitForFinished(120000));
    ASSERT_EQ(provision.exitCode(), 0) << provision.readAllStandardError().toStdString();
    const auto run = [&](const QStringList& extra, QByteArray* out) {
        QProcess p;
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                QStringList{QStringLiteral("progression"), QStringLiteral("--ini"),
                            ws + QStringLiteral("/VK1200.ini")} +
                    extra);
        p.waitForFinished(60000);
        *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray out;
    ASSERT_EQ(
        run({QStringLiteral("--patient"), QStringLiteral("1"), QStringLiteral("--eye"), QStringLiteral("os")},
            &out),
        0);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(json.value(QStringLiteral("eye")).toString(), QStringLiteral("OS"));
    EXPECT_TRUE(json.value(QStringLiteral("exams")).toArray().isEmpty());
    EXPECT_EQ(json.value(QStringLiteral("verdict")).toString(), QStringLiteral("Nenhum exame deste olho."));
    ASSERT_EQ(run({QStringLiteral("--patient"), QStringLiteral("1"), QStringLiteral("--eye"),
                   QStringLiteral("OD"), QStringLiteral("--csv")},
                  &out),
              0);
    EXPECT_TRUE(out.startsWith("data,hora,exame,")) << out.toStdString();
    EXPECT_EQ(run({QStringLiteral("--patient"), QStringLiteral("abc"), QStringLiteral("--eye"),
                   QStringLiteral("OD")},
                  &out),
              2);
}

TEST(ProgressionVerdict, RepeatabilityLimitsFromTheSettings)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VK1200.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[REPETIBILIDADE]\r\nKMAX=0,8\r\nK1=abc\r\nIS=-1\r\n");
    f.close();
    QStringList problems;
    const RepeatabilityLimits r = RepeatabilityLimits::fromSettings(ini, &problems);
    const RepeatabilityLimits reference = RepeatabilityLimits::referenceInstrument();
    EXPECT_DOUBLE_EQ(r[ProgressionIndex::Kmax], 0.8);
    EXPECT_DOUBLE_EQ(r[ProgressionIndex::K1], reference[ProgressionIndex::K1]);
    EXPECT_DOUBLE_EQ(r[ProgressionIndex::IS], reference[ProgressionIndex::IS]);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("REPETIBILIDADE -> K1")));
    EXPECT_DOUBLE_EQ(
        RepeatabilityLimits::fromSettings(dir.filePath(QStringLiteral("nada.ini")))[ProgressionIndex::Kmax],
        reference[ProgressionIndex::Kmax]);
}

class RenderedProgression : public ::testing::Test, public RenderedClinic
{
protected:
    void SetUp() override { ASSERT_TRUE(ready()); }
};

TEST_F(RenderedProgression, AGrowingConeIsMarkedExactlyWhereItsKmaxRoseByMoreThanTheThreshold)
{
    // Heights chosen so that every step's true Kmax change lies at least 0.3 D from the 1 D
    // threshold (checked below, so a change of the instrument cannot make the test vacuous).
    const auto& heights = kGrowingHeights_um;
    const double base = trueKmax(cone(heights[0]));
    std::vector<bool> truth;
    QDate date(2025, 1, 10);
    int seed = 500;
    for (const double h : heights) {
        const double rise = trueKmax(cone(h)) - base;
        ASSERT_GE(std::abs(rise - 1.0), 0.3) << "height " << h << " rises " << rise << " D";
        truth.push_back(rise > 1.0);
        store(cone(h), date, 95, ++seed);
        date = date.addMonths(4);
    }
    // One capture with a low confidence, one whose files are gone and one whose file was changed
    // since its save stay out of the verdict.
    store(cone(35.0), QDate(2025, 3, 1), 60, ++seed);
    const ProgressionExam edited = store(cone(20.0), QDate(2025, 2, 15), 95, ++seed);
    recordExamDigest(clinic.dm(), edited.row.code,
                     examFilesDigest(examFilePrefix(clinic.examsDir, patient, edited.row.code)));
    {
        QFile m(examFilePrefix(clinic.examsDir, patient, edited.row.code) + QStringLiteral("m.txt"));
        ASSERT_TRUE(m.open(QIODevice::Append));
        m.write("1.00\r\n");
    }
    const ProgressionExam gone = store(cone(20.0), QDate(2025, 2, 1), 95, ++seed);
    QFile::remove(examFilePrefix(clinic.examsDir, patient, gone.row.code) + QStringLiteral("m.txt"));
    // An orthokeratology capture of the same eye is not part of the cornea's course.
    TDExames(clinic.dm())
        .InsertExames(patient, doctor, QDate(2025, 4, 1), QTime(9, 0, 0), QStringLiteral("OD"), 95,
                      QStringLiteral("O"), QString(), QString(), QString(), 32, QStringLiteral("4"));

    const ProgressionSeries s = load();
    ASSERT_EQ(s.exams.size(), 8);
    std::vector<bool> marked;
    int greyed = 0;
    for (const ProgressionExam& e : s.exams) {
        if (!e.included) {
            ++greyed;
            EXPECT_FALSE(e.exclusion.isEmpty());
            continue;
        }
        marked.push_back(e.progressed);
    }
    EXPECT_EQ(greyed, 3);
    const auto editedExam = std::find_if(s.exams.cbegin(), s.exams.cend(), [&](const ProgressionExam& e) {
        return e.row.code == edited.row.code;
    });
    ASSERT_NE(editedExam, s.exams.cend());
    EXPECT_FALSE(editedExam->included);
    EXPECT_TRUE(editedExam->exclusion.contains(QStringLiteral("m.txt")))
        << editedExam->exclusion.toStdString();
    EXPECT_EQ(marked, truth);
    EXPECT_TRUE(s.progression);
    EXPECT_TRUE(s.verdict.startsWith(QStringLiteral("Aumento de Kmax de"))) << s.verdict.toStdString();
    EXPECT_TRUE(s.verdict.contains(QStringLiteral("desde 10/01/2025"))) << s.verdict.toStdString();

    // The window's table, its plot and the JSON carry the same numbers.
    const QJsonArray json = progressionJson(s).value(QStringLiteral("exams")).toArray();
    TfrmEvolucao window(s, QStringLiteral("Paciente Ceratocone"));
    QTableWidget* table = window.table();
    const ProgressionChartLayout layout(window.series(), QRectF(0, 0, 900, 420));
    for (int r = 0; r < s.exams.size(); ++r) {
        const QJsonValue value =
            json[r].toObject().value(QStringLiteral("values")).toObject().value(QStringLiteral("KMAX"));
        QPointF at;
        if (value.isNull()) { // the exam whose files are gone: nothing to show or plot
            EXPECT_TRUE(table->item(r, 3)->text().isEmpty());
            EXPECT_FALSE(layout.point(r, ProgressionIndex::Kmax, at));
            continue;
        }
        const double kmax = value.toDouble();
        EXPECT_EQ(table->item(r, 3)->text(), QString::number(kmax, 'f', 2)) << "row " << r;
        ASSERT_TRUE(layout.point(r, ProgressionIndex::Kmax, at));
        const double plotted = layout.minValue(0) + (layout.panel(0).bottom() - at.y()) /
                                                        layout.panel(0).height() *
                                                        (layout.maxValue(0) - layout.minValue(0));
        EXPECT_NEAR(plotted, kmax, 0.01) << "row " << r;
    }
    window.setTableMode(TfrmEvolucao::TableMode::FromBaseline);
    const int last = int(s.exams.size()) - 1;
    EXPECT_EQ(table->item(last, 3)->text(),
              QStringLiteral("+") + QString::number(json[last]
                                                        .toObject()
                                                        .value(QStringLiteral("fromBaseline"))
                                                        .toObject()
                                                        .value(QStringLiteral("KMAX"))
                                                        .toDouble(),
                                                    'f', 2));
    // The other eye, through the same loader the browser gives the window: no exam of it.
    TfrmEvolucao both(s, QStringLiteral("Paciente Ceratocone"), nullptr, [this](const QString& eye) {
        return loadProgression(clinic.dm(), patient, eye, clinic.examsDir, params(), 90, kmaxLimit(0.5));
    });
    ASSERT_TRUE(both.showEye(QStringLiteral("OS")));
    EXPECT_EQ(both.series().eye, QStringLiteral("OS"));
    EXPECT_EQ(both.table()->rowCount(), 0);
    EXPECT_EQ(both.series().verdict, QStringLiteral("Nenhum exame deste olho."));
    EXPECT_TRUE(both.windowTitle().endsWith(QStringLiteral("OS")));

    QTemporaryDir out;
    ASSERT_TRUE(window.exportCsv(out.filePath(QStringLiteral("e.csv"))));
    ASSERT_TRUE(window.exportPng(out.filePath(QStringLiteral("e.png"))));
    EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("e.png"))).size(), 1000);
}

TEST_F(RenderedProgression, AStableConeUnderFreshNoiseIsNeverMarked)
{
    QDate date(2025, 1, 10);
    for (int i = 0; i < 6; ++i, date = date.addMonths(3)) {
        sim::ModelEye e = cone(30.0);
        e.dx_mm = 0.05 * (i % 3 - 1);
        store(e, date, 95, 700 + i, /*noise=*/6);
    }
    const ProgressionSeries s = load();
    ASSERT_EQ(s.exams.size(), 6);
    for (const ProgressionExam& e : s.exams)
        EXPECT_FALSE(e.progressed) << "exam " << e.row.code << " rose "
                                   << e.fromBaseline[size_t(ProgressionIndex::Kmax)] << " D";
    EXPECT_FALSE(s.progression);
    EXPECT_TRUE(s.verdict.startsWith(QStringLiteral("Sem progressão"))) << s.verdict.toStdString();
}

} // namespace
