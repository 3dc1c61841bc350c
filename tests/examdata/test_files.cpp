// Exam and report files on real files in a temporary directory: formats, both decimal
// separators, the legacy summary file, missing and damaged files.
#include "ConvertError.h"
#include "ExamErrors.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace lumetra;

namespace {

/// Sets the regional decimal separator for the scope of a test.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

const QLocale kPoint = QLocale::c();
const QLocale kComma(QLocale::Portuguese, QLocale::Brazil);

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct Exam
{
    std::unique_ptr<TMatrizAngAnel> D = std::make_unique<TMatrizAngAnel>();
    std::unique_ptr<TMatrizAngAnel> M = std::make_unique<TMatrizAngAnel>();
    TMatrizAng n{};
    TAuxiliares aux{{3, -1, 700, 12}};
};

Exam sampleExam(int rings, double offset = 0)
{
    Exam e;
    for (int i = 0; i < kMeridians; ++i) {
        e.n[i] = rings - (i % 3);
        for (int j = 0; j <= rings; ++j) {
            (*e.D)[i][j] = 43.0 + offset + 0.01 * ((i * 7 + j) % 50);
            (*e.M)[i][j] = j * 7.25 + 0.01 * (i % 10);
        }
    }
    return e;
}

void writeExam(const ExamFileContext& ctx, qint64 p, qint64 x, const Exam& e)
{
    GravaArquivoD(ctx, p, x, *e.D);
    GravaArquivoM(ctx, p, x, *e.M);
    GravaArquivoA(ctx, p, x, e.n, 321.4, 239.5, e.aux);
}

} // namespace

TEST(ExamFiles, NumberRoutines)
{
    struct Row
    {
        double v;
        const char* text;
    };
    const Row rows[] = {{43.254, "43.25"},   {5.3, "05.30"},    {0, "00.00"},     {-1.5, "-01.50"},
                        {123.456, "123.46"}, {-0.001, "00.00"}, {9.999, "10.00"}, {0.125, "00.13"}};
    for (const Row& r : rows)
        EXPECT_EQ(formatMatrixValue(r.v), QLatin1String(r.text)) << r.v;

    for (const QLocale& l : {kPoint, kComma}) {
        ScopedLocale scope(l);
        SCOPED_TRACE(l.name().toStdString());
        EXPECT_EQ(ConverteNumero(QStringLiteral("12.5")), 12.5);
        EXPECT_EQ(ConverteNumero(QStringLiteral("12,5")), 12.5);
        EXPECT_EQ(ConverteNumero(QStringLiteral("-07")), -7.0);
        EXPECT_EQ(ConverteNumero(QStringLiteral("3")), 3.0);
        for (const char* bad : {"", "abc", "1.2.3", "1,2,3", "12,5x", "1.5,2"})
            EXPECT_THROW(ConverteNumero(QLatin1String(bad)), EConvertError) << bad;
    }

    EXPECT_EQ(MaiusculaAcentuada(QStringLiteral("joão da conceição, ÉRICA ü-ñ 1")),
              QStringLiteral("JOÃO DA CONCEIÇÃO, ÉRICA Ü-ñ 1"));
    EXPECT_EQ(MaiusculaAcentuada(QStringLiteral("áàãâäéèêëíìîïóòõôöúùüûç")),
              QStringLiteral("ÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÜÛÇ"));

    std::array<double, kRingColumns> row{};
    row.fill(-9);
    EXPECT_EQ(readMatrixLine(QStringLiteral("1.5 2,25 7"), row), 3); // last value without a trailing space
    EXPECT_EQ(row[2], 7.0);
    EXPECT_EQ(row[3], -9.0);
    QString longLine;
    for (int j = 0; j < 40; ++j)
        longLine += QString::number(j) + u' ';
    EXPECT_EQ(readMatrixLine(longLine, row), 33);
    EXPECT_EQ(row[32], 32.0);
}

TEST(ExamFiles, MatrixLinesReadEveryValueAsConverteNumeroDoes)
{
    // The matrix reader takes a short cut for the plain values the files hold; whatever the form,
    // each value must come out bit for bit as ConverteNumero reads it, or be refused as it is.
    QStringList tokens{QStringLiteral("0"),
                       QStringLiteral("-0"),
                       QStringLiteral("00.00"),
                       QStringLiteral("-00.00"),
                       QStringLiteral("07"),
                       QStringLiteral("43.25"),
                       QStringLiteral("0.1"),
                       QStringLiteral("1.5"),
                       QStringLiteral("2,25"),
                       QStringLiteral("+3"),
                       QStringLiteral(".5"),
                       QStringLiteral("5."),
                       QStringLiteral("1e3"),
                       QStringLiteral("-"),
                       QStringLiteral("1-2"),
                       QStringLiteral("1.2.3"),
                       QStringLiteral("9007199254740993"),
                       QStringLiteral("0.30000000000000004441"),
                       QStringLiteral("123456789012345678901234567890123")};
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double v = (double(seed) / 4294967296.0 - 0.3) * 400.0;
        tokens << formatMatrixValue(v) << QString::number(v, 'g', 17) << QString::number(v, 'f', 6);
    }
    for (const QLocale& l : {kPoint, kComma}) {
        ScopedLocale scope(l);
        for (const QString& t : tokens) {
            std::array<double, kRingColumns> row{};
            bool refused = false;
            double expected = 0;
            try {
                expected = ConverteNumero(t);
            } catch (const EConvertError&) {
                refused = true;
            }
            if (refused) {
                EXPECT_THROW(readMatrixLine(t, row), EConvertError) << t.toStdString();
                continue;
            }
            ASSERT_EQ(readMatrixLine(t, row), 1) << t.toStdString();
            EXPECT_EQ(std::memcmp(&row[0], &expected, sizeof expected), 0)
                << t.toStdString() << " " << row[0] << " " << expected;
        }
    }
}

TEST(ExamFiles, WrittenExamLoadsBackUnderEitherSeparator)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.filePath(QStringLiteral("Exames")), dir.filePath(QStringLiteral("Laudos")),
                              32};
    const Exam e = sampleExam(32);
    writeExam(ctx, 17, 4, e);

    const QString prefix = examFilePrefix(ctx.examsDir, 17, 4);
    EXPECT_EQ(prefix, ctx.examsDir + QStringLiteral("/17/4"));
    const QByteArray d = readBytes(prefix + QStringLiteral("d.txt"));
    EXPECT_TRUE(d.startsWith("43.00 43.01 43.02 43.03 43.04 ")) << d.left(40).constData();
    EXPECT_EQ(d.count("\r\n"), 360);
    EXPECT_EQ(d.count('\n'), 360);
    const QByteArray a = readBytes(prefix + QStringLiteral("a.txt"));
    EXPECT_TRUE(a.startsWith("321\r\n240\r\n@\r\n3\r\n-1\r\n700\r\n12\r\n32\r\n31\r\n30\r\n32\r\n"));

    for (const QLocale& l : {kPoint, kComma}) {
        ScopedLocale scope(l);
        TBMapOperation op;
        ASSERT_TRUE(op.CarregaExame(prefix));
        EXPECT_EQ(op.arquivoD(), prefix + QStringLiteral("d.txt"));
        EXPECT_EQ(op.arquivoM(), prefix + QStringLiteral("m.txt"));
        EXPECT_EQ(op.arquivoA(), prefix + QStringLiteral("a.txt"));
        for (int i = 0; i < kMeridians; ++i)
            for (int j = 0; j <= 32; ++j) {
                ASSERT_NEAR(op.matrizD()[i][j], std::round((*e.D)[i][j] * 100) / 100, 1e-12);
                ASSERT_NEAR(op.refMatrizM()[i][j], std::round((*e.M)[i][j] * 100) / 100, 1e-12);
            }
        EXPECT_EQ(op.aneisPorMeridiano(), e.n);
        EXPECT_EQ(op.auxiliares(), e.aux);
        EXPECT_EQ(op.centroX(), 321.0);
        EXPECT_EQ(op.centroY(), 240.0);
    }

    // A file written on a workstation set to "," loads here, and the other way round.
    QByteArray comma = readBytes(prefix + QStringLiteral("m.txt"));
    comma.replace('.', ',');
    writeBytes(prefix + QStringLiteral("m.txt"), comma);
    for (const QLocale& l : {kPoint, kComma}) {
        ScopedLocale scope(l);
        TBMapOperation op;
        ASSERT_TRUE(op.CarregaExame(prefix));
        EXPECT_EQ(op.matrizM()[5][2], 14.55);
    }
}

TEST(ExamFiles, SixteenRingExamLeavesTheOuterColumnsAndLegacySummaryLoads)
{
    QTemporaryDir dir;
    const ExamFileContext ctx32{dir.path(), dir.path(), 32};
    const ExamFileContext ctx16{dir.path(), dir.path(), 16};
    writeExam(ctx32, 1, 1, sampleExam(32));
    const Exam small = sampleExam(16, 1.0);
    writeExam(ctx16, 1, 2, small);
    EXPECT_EQ(readBytes(examFilePrefix(dir.path(), 1, 2) + QStringLiteral("d.txt")).split('\n')[0].count(' '),
              17);

    TBMapOperation op;
    ASSERT_TRUE(op.CarregaExame(examFilePrefix(dir.path(), 1, 1)));
    const TMatrizAngAnel before = op.matrizD();
    ASSERT_TRUE(op.CarregaExame(examFilePrefix(dir.path(), 1, 2)));
    EXPECT_EQ(op.matrizD()[9][16], std::round((*small.D)[9][16] * 100) / 100);
    for (int j = 17; j <= 32; ++j)
        EXPECT_EQ(op.matrizD()[9][j], before[9][j]);

    // Legacy summary: no "@", line 3 is the ring limit of meridian 1.
    QStringList legacy = {QStringLiteral("300"), QStringLiteral("250")};
    for (int k = 0; k < kMeridians; ++k)
        legacy << QString::number(k % 17);
    writeBytes(examFilePrefix(dir.path(), 1, 2) + QStringLiteral("a.txt"),
               legacy.join(QStringLiteral("\r\n")).toLatin1());
    ASSERT_TRUE(op.CarregaExame(examFilePrefix(dir.path(), 1, 2)));
    EXPECT_EQ(op.auxiliares(), (TAuxiliares{0, 0, 0, 0}));
    EXPECT_EQ(op.aneisPorMeridiano()[0], 0);
    EXPECT_EQ(op.aneisPorMeridiano()[16], 16);
    EXPECT_EQ(op.aneisPorMeridiano()[359], 359 % 17);
    EXPECT_EQ(op.centroX(), 300.0);
}

TEST(ExamFiles, MissingOrDamagedFilesLeaveTheLoadedExamWhole)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.path(), dir.path(), 32};
    writeExam(ctx, 2, 1, sampleExam(32));
    TBMapOperation op;
    ASSERT_TRUE(op.CarregaExame(examFilePrefix(dir.path(), 2, 1)));
    const TMatrizAngAnel D = op.matrizD(), M = op.matrizM();
    const TMatrizAng n = op.aneisPorMeridiano();

    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    const QString good = examFilePrefix(dir.path(), 2, 1);
    auto damagedCopy = [&](int exam, const char* file, const std::function<QByteArray(QByteArray)>& harm) {
        for (const char* f : {"d.txt", "m.txt", "a.txt"}) {
            QByteArray data = readBytes(good + QLatin1String(f));
            if (qstrcmp(f, file) == 0)
                data = harm(data);
            writeBytes(examFilePrefix(dir.path(), 2, exam) + QLatin1String(f), data);
        }
        return examFilePrefix(dir.path(), 2, exam);
    };
    auto firstLines = [](int count) {
        return [count](QByteArray d) { return d.split('\n').mid(0, count).join('\n'); };
    };
    auto unchanged = [&] {
        EXPECT_EQ(op.matrizD(), D);
        EXPECT_EQ(op.matrizM(), M);
        EXPECT_EQ(op.aneisPorMeridiano(), n);
    };

    struct Case
    {
        const char* file;
        std::function<QByteArray(QByteArray)> harm;
        const char* message;
    };
    const Case cases[] = {
        {"d.txt", firstLines(200),
         "Arquivo d.txt incompleto ou danificado: tem 200 linhas, são necessárias 360."},
        {"m.txt", firstLines(0),
         "Arquivo m.txt incompleto ou danificado: tem 0 linhas, são necessárias 360."},
        {"a.txt", firstLines(100),
         "Arquivo a.txt incompleto ou danificado: tem 100 linhas, são necessárias 367."},
        {"a.txt", [](QByteArray d) { return d.replace("\r\n32\r\n31\r\n", "\r\n40\r\n31\r\n"); },
         "Arquivo a.txt incompleto ou danificado: limite de anéis 40 no meridiano 1 (deve estar entre 0 e "
         "32)."},
        {"d.txt", [](QByteArray d) { return d.replace(d.indexOf("\r\n") - 6, 6, ""); },
         "Arquivo d.txt incompleto ou danificado: o meridiano 1 tem 32 valores, são necessários 33."},
    };
    int exam = 10;
    for (const Case& c : cases) {
        rec.shown.clear();
        EXPECT_FALSE(op.CarregaExame(damagedCopy(exam++, c.file, c.harm))) << c.message;
        ASSERT_EQ(rec.shown.size(), 1) << c.message;
        // The message names the file that was refused after what is wrong with it.
        EXPECT_TRUE(rec.shown[0].text.startsWith(QString::fromUtf8(c.message)))
            << rec.shown[0].text.toStdString();
        EXPECT_TRUE(rec.shown[0].text.contains(QDir::toNativeSeparators(dir.path())))
            << rec.shown[0].text.toStdString();
        EXPECT_EQ(rec.shown[0].caption, QStringLiteral("Erro"));
        EXPECT_EQ(rec.shown[0].icon, MsgIcon::Error);
        unchanged();
    }

    // A value that is not a number: refused with the line and the value, nothing is taken.
    for (const char* file : {"m.txt", "a.txt"}) {
        const QString prefix =
            damagedCopy(exam++, file, [](QByteArray d) { return d.replace(d.indexOf('\n') + 1, 2, "x7"); });
        rec.shown.clear();
        EXPECT_FALSE(op.CarregaExame(prefix)) << file;
        ASSERT_EQ(rec.shown.size(), 1) << file;
        EXPECT_TRUE(rec.shown[0].text.startsWith(
            QStringLiteral("Arquivo %1 incompleto ou danificado: linha 2, valor 'x7")
                .arg(QLatin1String(file))))
            << rec.shown[0].text.toStdString();
        unchanged();
    }

    // Missing files: the first missing one in the order m, d, a is named; later ones are not read.
    struct Missing
    {
        QStringList present;
        const char* message;
    };
    const Missing missing[] = {{{}, "Arquivo m.txt não encontrado!"},
                               {{"m.txt", "a.txt"}, "Arquivo d.txt não encontrado!"},
                               {{"m.txt", "d.txt"}, "Arquivo a.txt não encontrado!"}};
    for (const Missing& m : missing) {
        const QString prefix = examFilePrefix(dir.path(), 3, exam++);
        for (const QString& f : m.present)
            writeBytes(prefix + f, readBytes(good + f));
        rec.shown.clear();
        EXPECT_FALSE(op.CarregaExame(prefix));
        ASSERT_EQ(rec.shown.size(), 1);
        EXPECT_EQ(rec.shown[0].text, QString::fromUtf8(m.message));
        unchanged();
    }
}

TEST(ExamFiles, MapTypesWriteIntoTheLoadedExamUntilItIsLoadedAgain)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.path(), dir.path(), 32};
    writeExam(ctx, 4, 1, sampleExam(32));
    const QString prefix = examFilePrefix(dir.path(), 4, 1);
    TBMapOperation op;
    ASSERT_TRUE(op.CarregaExame(prefix));
    const TMatrizAngAnel D = op.matrizD();
    const double F = 0.02, Z0 = 60;
    const int N = 32;
    {
        TBFuncoesMapas maps(op.refMatrizD(), op.refMatrizM(), op.refAneisPorMeridiano(), F, Z0,
                            QStringLiteral("4"), N);
        maps.DefineTipoMapa(5); // orthokeratology, tangential
    }
    for (int v : op.aneisPorMeridiano())
        ASSERT_EQ(v, 32);
    EXPECT_NE(op.matrizD(), D);
    ASSERT_TRUE(op.CarregaExame(prefix));
    EXPECT_EQ(op.matrizD(), D);
    EXPECT_EQ(op.aneisPorMeridiano()[1], 31);
}

TEST(ExamFiles, LeBlocoMatrizReadsAStreamBlock)
{
    QStringList lines = {QStringLiteral("header")};
    for (int k = 0; k < kMeridians; ++k)
        lines << QStringLiteral("%1 2,5 ").arg(k);
    const TMatrizAngAnel m = LeBlocoMatriz(lines, 1);
    EXPECT_EQ(m[359][0], 359.0);
    EXPECT_EQ(m[0][1], 2.5);
    EXPECT_EQ(m[0][2], 0.0);
    EXPECT_THROW(LeBlocoMatriz(lines, 2), EConvertError);
}

TEST(ReportFiles, RoundTripOfTheFiveBoxes)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.path(), dir.filePath(QStringLiteral("Laudos/novo")), 32};
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    const TLaudoTextos texts{QStringLiteral("Exame em condições normais"), QStringLiteral("A\nB"),
                             QStringLiteral("Córnea regular\r\ncom astigmatismo"),
                             QStringLiteral("Conclusão"), QString()};
    QString told;
    ASSERT_TRUE(GravaLaudo(ctx, 8, 3, texts, &told));
    EXPECT_EQ(told, QStringLiteral("Laudo gravado com sucesso."));
    EXPECT_TRUE(rec.shown.isEmpty()); // the caller shows it, over its own window

    const QString path = reportFilePath(ctx.reportsDir, 8, 3);
    EXPECT_EQ(path, ctx.reportsDir + QStringLiteral("/8/3l.txt"));
    const QByteArray bytes = readBytes(path);
    EXPECT_EQ(bytes, QByteArray("Exame em condi\xE7\xF5"
                                "es normais\r\n@\r\nA\r\nB\r\n@\r\nC\xF3rnea regular\r\n"
                                "com astigmatismo\r\n@\r\nConclus\xE3o\r\n@\r\n\r\n*"));

    const TLaudoTextos back = LeLaudo(path);
    EXPECT_EQ(back.condicoes, QStringLiteral(" Exame em condições normais"));
    EXPECT_EQ(back.olhoDireito, QStringLiteral(" A B"));
    EXPECT_EQ(back.olhoEsquerdo, QStringLiteral(" Córnea regular com astigmatismo"));
    EXPECT_EQ(back.conclusao, QStringLiteral(" Conclusão"));
    EXPECT_EQ(back.comentarios, QStringLiteral(" "));

    EXPECT_THROW(LeLaudo(dir.filePath(QStringLiteral("none.txt"))), EInOutError);
    // A report directory that cannot be created is an I/O error, not a success message.
    writeBytes(dir.filePath(QStringLiteral("blocked")), "x");
    const ExamFileContext blocked{dir.path(), dir.filePath(QStringLiteral("blocked")), 32};
    rec.shown.clear();
    EXPECT_THROW(GravaLaudo(blocked, 1, 1, texts), EInOutError);
    EXPECT_TRUE(rec.shown.isEmpty());
    EXPECT_THROW(
        GravaArquivoD(blocked.reportsDir.isEmpty() ? ctx : ExamFileContext{blocked.reportsDir, {}, 32}, 1, 1,
                      TMatrizAngAnel{}),
        EInOutError);
}
