// The printed report as a picture, checked region by region: each text box carries ink where
// it has text; each eye's map sits in its own column (right eye first) with the colours of its
// own exam, and beside it the colour bar with every band of the scale. The same checks run on
// deliberately broken pages (eyes swapped, a map missing, a bar erased) and must fail there.
#include "ReportTestSupport.h"

#include "report/ReportComposer.h"
#include "report/ReportPage.h"
#include "report/ReportPagePaint.h"
#include "report/ReportSession.h"

#include "MapRenderer.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

using namespace lumetra;
using namespace lumetra::report;
using namespace lumetra::test;

namespace {

constexpr double kDpi = 192; // twice the band's pixels: a map's colour cells are several pixels wide

QImage blankPage()
{
    QImage image(int(std::lround(8.27 * kDpi)), int(std::lround(11.69 * kDpi)), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    image.fill(Qt::white);
    return image;
}

QRect onPage(const QRectF& band)
{
    const double s = kDpi / 96.0;
    return QRectF((band.x() + kBandX) * s, (band.y() + kBandY) * s, band.width() * s, band.height() * s)
        .toRect();
}

int inkPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

/// What is wrong with the maps page against the page data it should show; empty when right.
QStringList mapFaults(const QImage& page, const ReportPageData& d)
{
    QStringList faults;
    const mapdraw::ColourScale scale = reportMapScale(d);
    for (int eye = 0; eye < 2; ++eye) {
        const EyeResult& e = d.eyes[std::size_t(eye)];
        const QString name = eye == 0 ? QStringLiteral("OD") : QStringLiteral("OS");
        const QRect disc = onPage(mapDiscRect(eye));
        const mapdraw::MapFrame frame =
            mapdraw::MapFrame::fit(QRectF(disc), mapdraw::displayRadius_units(e.grid, e.mmPerUnit));
        // Points between the grid's rings and meridians, where nothing is drawn over the colours.
        int tried = 0, matched = 0;
        for (int a = 7; a < 360; a += 10)
            for (double f : {0.2, 0.45, 0.7}) {
                const QPointF at = frame.polarToPixel(f * frame.radius_units, a);
                const QPointF units = frame.toUnits(at);
                double v = 0;
                if (!e.grid.sampleAt(units.x(), units.y(), v))
                    continue;
                ++tried;
                matched += page.pixel(at.toPoint()) == scale.colourFor(v).rgb();
            }
        if (tried < 50 || matched < tried * 0.8)
            faults << QStringLiteral("%1: map colours %2 of %3").arg(name).arg(matched).arg(tried);
        const QRect bar = onPage(mapBarRect(eye));
        QSet<QRgb> seen;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x)
                seen.insert(page.pixel(x, y));
        for (int b = 0; b < scale.bandCount(); ++b)
            if (!seen.contains(scale.colour(b).rgb())) {
                faults << QStringLiteral("%1: band %2 missing from the bar").arg(name).arg(b);
                break;
            }
        if (inkPixels(page, bar) < 200)
            faults << QStringLiteral("%1: the bar has no labels").arg(name);
    }
    return faults;
}

class ReportMapsTest : public ::testing::Test
{
protected:
    ReportMapsTest() : scoped(&messages) {}

    /// Both eyes composed: the right a toric cornea (steep at 20 degrees), the left a sphere,
    /// so the two maps cannot stand in for each other.
    ReportPageData composedPage()
    {
        const int od =
            ws.addExam(QStringLiteral("OD"), QDateTime(QDate(2026, 4, 2), QTime(9, 0, 0)), 46.0, 42.0, 20);
        const int os =
            ws.addExam(QStringLiteral("OS"), QDateTime(QDate(2026, 4, 2), QTime(9, 1, 0)), 43.0, 43.0, 0);
        ws.dm->PCommitDataBase();
        auto ctx = ws.context(ws.doctorA);
        const ComposedReport c = compose(
            *ctx, ComposeInputs{ExamChoice::exam(od), ExamChoice::exam(os), MapKind::Axial, {}, ws.examsDir},
            ws.exam);
        EXPECT_TRUE(c.ok);
        ReportSession s;
        s.startNew(c, ctx->doctorName());
        s.setIdentity(QStringLiteral("10/04/1980"), QStringLiteral("12345-SP"));
        for (Box b : {Box::OD, Box::OS, Box::CO})
            for (int g : {1, 2, 4, 5, 8, 10, 11})
                s.fillPlaceholder(b, g, QStringLiteral("frase%1").arg(g));
        ReportPageData page = s.pageData(ctx->patientName(), QDateTime(QDate(2026, 4, 3), QTime(8, 0, 0)));
        page.clinicName = QStringLiteral("Clínica Visão Clara");
        return page;
    }

    ReportWorkstation ws;
    RecordingMessageService messages;
    ScopedMessageService scoped;
};

TEST_F(ReportMapsTest, PagesRegionByRegion)
{
    const ReportPageData d = composedPage();
    ASSERT_TRUE(d.eyes[0].hasMap() && d.eyes[1].hasMap());
    EXPECT_EQ(d.patientAge, 45); // on the exam's day, before the birthday
    const QString artifacts = qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral("test-artifacts"));
    QDir().mkpath(artifacts);

    // The text page: ink in every box that has text, none in the empty comments.
    QImage text = blankPage();
    {
        QPainter p(&text);
        EXPECT_TRUE(paintReportPage(p, d).isEmpty());
    }
    text.save(artifacts + QStringLiteral("/report-golden-text.png"));
    for (const PageElement& e : pageLayout()) {
        if (!e.area && e.name != QLatin1String("lblCRM") && e.name != QLatin1String("lblNascimento"))
            continue;
        const bool expected = e.name != QLatin1String("qrCM");
        EXPECT_EQ(inkPixels(text, onPage(e.rect)) > 30, expected) << e.name.toStdString();
    }

    // The maps page.
    QImage maps = blankPage();
    {
        QPainter p(&maps);
        paintMapsPage(p, d);
    }
    maps.save(artifacts + QStringLiteral("/report-golden-maps.png"));
    EXPECT_EQ(mapFaults(maps, d), QStringList());

    // The checks see what they are for: eyes swapped, a map missing, a bar erased.
    ReportPageData swapped = d;
    std::swap(swapped.eyes[0], swapped.eyes[1]);
    QImage wrong = blankPage();
    {
        QPainter p(&wrong);
        paintMapsPage(p, swapped);
    }
    EXPECT_EQ(mapFaults(wrong, d).filter(QStringLiteral("map colours")).size(), 2);
    ReportPageData missing = d;
    missing.eyes[1].mapProblem = QStringLiteral("o exame foi excluído");
    QImage partial = blankPage();
    {
        QPainter p(&partial);
        paintMapsPage(p, missing);
    }
    const QStringList partialFaults = mapFaults(partial, d);
    EXPECT_TRUE(partialFaults.filter(QStringLiteral("OS: map colours")).size() == 1)
        << partialFaults.join(u'|').toStdString();
    EXPECT_TRUE(partialFaults.filter(QStringLiteral("OD:")).isEmpty())
        << partialFaults.join(u'|').toStdString();
    QImage noBar = maps.copy();
    {
        QPainter p(&noBar);
        p.fillRect(onPage(mapBarRect(0)), Qt::white);
    }
    EXPECT_FALSE(mapFaults(noBar, d).filter(QStringLiteral("OD: band")).isEmpty());
}

// The PDF: A4, two pages, the maps as pictures, the metadata and the name of the patient and
// the day; no maps page when the doctor chose so.
TEST_F(ReportMapsTest, PdfWithMapsAndMetadata)
{
    for (const char* tool : {"pdfinfo", "pdfimages", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " (poppler-utils) not installed";
    ReportPageData d = composedPage();
    EXPECT_EQ(d.suggestedFileName(), QStringLiteral("Laudo Maria da Silva 2026-04-03.pdf"));
    const QString pdf = ws.dir.filePath(d.suggestedFileName());
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier copy");
    old.close();
    ASSERT_TRUE(writeReportPdf(d, pdf));
    auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}).simplified();
    EXPECT_TRUE(info.contains(QStringLiteral("Title: Laudo - Maria da Silva - 03/04/2026")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Author: Clínica Visão Clara"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Pages: 2"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n')
                                   .filter(QStringLiteral(" rgb "));
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString();
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    for (const QString& needle :
         {QStringLiteral("CRM 12345-SP"), QStringLiteral("Nascimento: 10/04/1980 (45 anos no exame)"),
          QStringLiteral("03/04/2026 08:00:00"), QStringLiteral("Olho Direito (OD)"),
          QStringLiteral("Olho Esquerdo (OS)"),
          QStringLiteral("K1: %1 D @ %2º").arg(reportNumber(d.eyes[0].k.K1)).arg(d.eyes[0].k.eixoCurvo),
          QStringLiteral("Triagem (auxílio, não diagnóstico)"), QStringLiteral("Temporal"),
          QStringLiteral("Nasal")})
        EXPECT_TRUE(text.contains(needle)) << needle.toStdString() << "\n" << text.toStdString();

    d.printMaps = false;
    ASSERT_TRUE(writeReportPdf(d, pdf));
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf}).simplified().contains(QStringLiteral("Pages: 1")));
    EXPECT_FALSE(writeReportPdf(d, ws.dir.filePath(QStringLiteral("no/such/dir/x.pdf"))));
}

// A stored report's maps are measured again from its exams; an exam deleted since is said in
// its place, the other eye's map still drawn.
TEST_F(ReportMapsTest, StoredReportMeasuredAgain)
{
    const ReportPageData composed = composedPage();
    const int od = composed.eyes[0].examCode, os = composed.eyes[1].examCode;
    const std::array<EyeResult, 2> again =
        measureStoredExams(*ws.dm, ws.exam, ws.examsDir, ws.patient, od, os, {}, MapKind::Axial);
    for (int eye = 0; eye < 2; ++eye) {
        ASSERT_TRUE(again[eye].hasMap()) << again[eye].mapProblem.toStdString();
        EXPECT_EQ(again[eye].caption, composed.eyes[eye].caption);
        EXPECT_EQ(again[eye].k.K1, composed.eyes[eye].k.K1);
    }
    TDExames(*ws.dm).DeleteExamesByCodigo(os);
    ws.dm->PCommitDataBase();
    const std::array<EyeResult, 2> gone =
        measureStoredExams(*ws.dm, ws.exam, ws.examsDir, ws.patient, od, os, {}, MapKind::Axial);
    EXPECT_TRUE(gone[0].hasMap());
    EXPECT_EQ(gone[1].mapProblem, QStringLiteral("o exame foi excluído"));
    const std::array<EyeResult, 2> none =
        measureStoredExams(*ws.dm, ws.exam, ws.examsDir, ws.patient, -1, od, {}, MapKind::Tangential);
    EXPECT_EQ(none[0].examCode, -1);
    EXPECT_TRUE(none[1].hasMap());
}

// A name or line too long for its place is made smaller or wrapped, never cut.
TEST_F(ReportMapsTest, LongNamesShrinkOrWrap)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    ReportPageData d;
    d.patientName = QStringLiteral("Maria Aparecida dos Santos Albuquerque Figueiredo Neta"); // 55 characters
    d.doctorName = QStringLiteral("Dr. Bartolomeu Cavalcanti de Albuquerque Wanderley Filho"); // 56
    d.clinicName = QString(3, u'x').replace(u'x', QStringLiteral("Centro Oftalmológico Avançado "));
    d.printMaps = false;
    const QString pdf = ws.dir.filePath(QStringLiteral("longo.pdf"));
    ASSERT_TRUE(writeReportPdf(d, pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const QString& whole : {d.patientName, d.doctorName, d.clinicName.simplified()})
        EXPECT_TRUE(text.contains(whole)) << whole.toStdString() << "\n" << text.toStdString();
}

} // namespace
