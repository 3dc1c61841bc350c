// The printed page: its geometry, a PDF read back with pdftotext, and text that does not fit.
#include "ReportTestSupport.h"

#include "report/ReportComposer.h"
#include "report/ReportPage.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

using namespace lumetra;
using namespace lumetra::report;
using namespace lumetra::test;

namespace {

TEST(ReportPage, GeometryNoTwoAreasOverlap)
{
    const QList<PageElement> layout = pageLayout();
    const QRectF band(0, 0, 718, 1034);
    for (const PageElement& e : layout)
        EXPECT_TRUE(band.contains(e.rect)) << e.name.toStdString();
    for (int i = 0; i < layout.size(); ++i)
        for (int j = i + 1; j < layout.size(); ++j)
            EXPECT_FALSE(layout[i].rect.intersects(layout[j].rect))
                << layout[i].name.toStdString() << " / " << layout[j].name.toStdString();
    // The fixed-size text areas of the five boxes, as the page gives them.
    auto rectOf = [&](const char* name) {
        for (const PageElement& e : layout)
            if (e.name == QLatin1String(name))
                return e.rect;
        return QRectF();
    };
    EXPECT_EQ(rectOf("qrCE"), QRectF(16, 287, 681, 89));
    EXPECT_EQ(rectOf("qrOD"), QRectF(16, 406, 681, 119));
    EXPECT_EQ(rectOf("qrOS"), QRectF(16, 553, 681, 119));
    EXPECT_EQ(rectOf("qrCO"), QRectF(16, 705, 681, 89));
    EXPECT_EQ(rectOf("qrCM"), QRectF(16, 833, 681, 89));
    EXPECT_GE(rectOf("lblCM").top(), rectOf("qrCO").bottom());
}

class ReportPageTest : public ::testing::Test
{
protected:
    ReportPageTest() : scoped(&messages) {}
    ReportWorkstation ws;
    RecordingMessageService messages;
    ScopedMessageService scoped;
};

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ReportPageTest, PdfHoldsTheReport)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    const int od =
        ws.addExam(QStringLiteral("OD"), QDateTime(QDate(2025, 5, 2), QTime(14, 1, 2)), 44.0, 42.5, 0);
    ws.dm->PCommitDataBase();
    auto ctx = ws.context(ws.doctorA);
    const ComposedReport c = compose(
        *ctx, ComposeInputs{ExamChoice::exam(od), ExamChoice::none(), MapKind::Axial, {}, ws.examsDir},
        ws.exam);
    ASSERT_TRUE(c.ok);
    ReportSession s;
    s.startNew(c, ctx->doctorName());
    s.fillPlaceholder(Box::OD, 2, QStringLiteral("regular"));
    s.setText(Box::CM, QStringLiteral("Retorno em # 6 meses"));
    ReportPageData page = s.pageData(ctx->patientName(), QDateTime(QDate(2025, 5, 3), QTime(8, 0, 0)));
    loadClinic(page, ws.rootDir, QStringLiteral("Clínica Visão Clara"), QStringLiteral("Rua A, 1"),
               QStringLiteral("Campinas - SP"), QStringLiteral("(19) 3333-4444"));
    const QString pdf = ws.dir.filePath(QStringLiteral("laudo.pdf"));
    QStringList overflow;
    ASSERT_TRUE(writeReportPdf(page, pdf, &overflow));
    EXPECT_TRUE(overflow.isEmpty());
    const QString text = pdfText(pdf);
    const QString flat = text.simplified(); // pdftotext gives runs of blanks as one
    for (const QString& needle :
         {QStringLiteral("Maria da Silva"), QStringLiteral("Dra. Ana Lima"),
          QStringLiteral("OD - 02/05/2025 14:01:02  Nenhum"), QStringLiteral("Mapa Tipo Axial"),
          QStringLiteral("Clínica Visão Clara"), QStringLiteral("03/05/2025 08:00:00"),
          QStringLiteral("44.00 D @ %1º").arg(c.right.k.eixoCurvo),
          QStringLiteral("42.50 D @ %1º").arg(c.right.k.eixoPlano), QStringLiteral("1.50 D"),
          QStringLiteral("Astigmatismo regular"), QStringLiteral("Retorno em # 6 meses"),
          QStringLiteral("Comentários"), QStringLiteral("Atenciosamente")})
        EXPECT_TRUE(flat.contains(needle.simplified())) << needle.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(flat.contains(u'#' + QString::number(1))) << "an unfilled placeholder was printed";
}

// The longest phrase of every group in every placeholder still fits (shrunk); a text far
// beyond the area is reported by its box, never cut silently.
TEST_F(ReportPageTest, LongestPhrasesAndOverflow)
{
    ComposedReport c;
    c.ok = true;
    c.right.examCode = 1;
    c.left.examCode = 2;
    c.boxes = {conditionsTemplate(), eyeTemplate({}, 44, MapKind::Axial), eyeTemplate({}, 44, MapKind::Axial),
               conclusionTemplate(true, true), QString()};
    ReportSession s;
    s.startNew(c, QStringLiteral("Dra. Ana Lima"));
    for (Box b : {Box::CE, Box::OD, Box::OS, Box::CO}) {
        const PhraseTree tree = readPhraseTree(*ws.dm, b);
        for (int g = 0; g < tree.groups.size(); ++g) {
            QString longest;
            for (const Phrase& p : tree.groups[g])
                if (p.texto.size() > longest.size())
                    longest = p.texto;
            s.fillPlaceholder(b, g + 1, longest);
        }
    }
    s.setText(Box::CM,
              QString(600, u'x').replace(QStringLiteral("xxxxxxxxxx"), QStringLiteral("comentário ")));
    ReportPageData page = s.pageData(QStringLiteral("Maria da Silva"), QDateTime::currentDateTime());
    QImage image(794, 1123, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        EXPECT_TRUE(paintReportPage(painter, page).isEmpty());
    }
    const QString artifacts = qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral("test-artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(image.save(artifacts + QStringLiteral("/report-page-longest-phrases.png")));
    page.boxes[int(Box::CO)] = QString(60, u'x').replace(u'x', QStringLiteral("conclusão muito longa "));
    page.boxes[int(Box::CO)] = page.boxes[int(Box::CO)].repeated(3);
    QPainter painter(&image);
    EXPECT_EQ(paintReportPage(painter, page), QStringList{QStringLiteral("Conclusão")});
    EXPECT_TRUE(overflowMessage({QStringLiteral("Conclusão")}).contains(QStringLiteral("Conclusão")));
}

} // namespace
