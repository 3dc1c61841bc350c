// Damaged exam files are refused with a message naming the file, the line and the value, or
// read into plausible values; a damaged meridian costs the maps that meridian only.
#include "ExamErrors.h"
#include "ExamFixtures.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace lumetra;
using namespace lumetra::test;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

/// A plain exam: rings 7 image units apart, 43 D everywhere, every meridian to ring 32.
struct PlainExam
{
    PlainExam()
    {
        for (int i = 0; i < kMeridians; ++i) {
            n[i] = 32;
            for (int j = 0; j <= 32; ++j) {
                (*D)[i][j] = 43.0 + 0.01 * (i % 7);
                (*M)[i][j] = 7.0 * j;
            }
        }
    }
    std::unique_ptr<TMatrizAngAnel> D = std::make_unique<TMatrizAngAnel>();
    std::unique_ptr<TMatrizAngAnel> M = std::make_unique<TMatrizAngAnel>();
    TMatrizAng n{};
};

using Harm = std::function<QByteArray(QByteArray)>;

/// Replaces the count-th occurrence (from 0) of a value token in the file.
Harm replaceToken(const QByteArray& from, const QByteArray& to, int line = 0, int column = 0)
{
    return [=](QByteArray data) {
        QList<QByteArray> lines = data.split('\n');
        QList<QByteArray> tokens = lines[line].split(' ');
        EXPECT_EQ(tokens[column].trimmed(), from);
        tokens[column] = to;
        lines[line] = tokens.join(' ');
        return lines.join('\n');
    };
}

} // namespace

TEST(BadExamFiles, EachDamageIsRefusedWithItsMessageAndNothingChanges)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.path(), dir.path(), 32};
    const PlainExam plain;
    GravaArquivoD(ctx, 1, 1, *plain.D);
    GravaArquivoM(ctx, 1, 1, *plain.M);
    GravaArquivoA(ctx, 1, 1, plain.n, 320, 240, {0, 0, 0, 0});
    const QString good = examFilePrefix(dir.path(), 1, 1);

    TBMapOperation op;
    ASSERT_TRUE(op.CarregaExame(good));
    const TMatrizAngAnel D = op.matrizD(), M = op.matrizM();

    const QByteArray huge(10 << 20, '7');
    struct Case
    {
        const char* what;
        const char* file;
        Harm harm;
        const char* message; ///< the start of the one message
    };
    const Case cases[] = {
        {"one changed byte makes 43.00 a huge power", "d.txt", replaceToken("43.00", "43.e4"),
         "Arquivo d.txt incompleto ou danificado: linha 1, valor '430000': a potência deve estar entre 10 e "
         "150 D"},
        {"a power no cornea has", "d.txt", replaceToken("43.00", "5000", 0, 3),
         "Arquivo d.txt incompleto ou danificado: linha 1, valor '5000': a potência"},
        {"a negative power", "d.txt", replaceToken("43.01", "-43.01", 1, 2),
         "Arquivo d.txt incompleto ou danificado: linha 2, valor '-43.01': a potência"},
        {"not a number", "d.txt", replaceToken("43.00", "nan", 0, 5),
         "Arquivo d.txt incompleto ou danificado: linha 1, valor 'nan': não é um número."},
        {"a ring position beyond any image", "m.txt", replaceToken("07.00", "1e308", 4, 1),
         "Arquivo m.txt incompleto ou danificado: linha 5, valor '1e+308': a posição do anel deve estar "
         "entre 0 e 1000."},
        {"a zero ring position", "m.txt", replaceToken("07.00", "00.00", 0, 1),
         "Arquivo m.txt incompleto ou danificado: linha 1, valor '0': as posições dos anéis devem ser "
         "positivas e "
         "crescentes"},
        {"two equal ring positions", "m.txt", replaceToken("21.00", "14.00", 9, 3),
         "Arquivo m.txt incompleto ou danificado: linha 10, valor '14': as posições"},
        {"a ring position out of order", "m.txt", replaceToken("35.00", "27.50", 359, 5),
         "Arquivo m.txt incompleto ou danificado: linha 360, valor '27.5': as posições"},
        {"a ring limit beyond the matrix", "a.txt",
         [](QByteArray d) { return d.replace("\r\n32\r\n32\r\n", "\r\n33\r\n32\r\n"); },
         "Arquivo a.txt incompleto ou danificado: limite de anéis 33 no meridiano 1 (deve estar entre 0 e "
         "32)."},
        {"a summary without its \"@\" line", "a.txt",
         [](QByteArray d) { return d.replace("\r\n@\r\n", "\r\n"); },
         "Arquivo a.txt incompleto ou danificado: tem 366 linhas; o formato atual tem 367 (com a linha "
         "\"@\") e o "
         "antigo 362."},
        {"a centre that is not finite", "a.txt", [](QByteArray d) { return d.replace(0, 3, "1e999"); },
         "Arquivo a.txt incompleto ou danificado: linha 1, valor '1e999': é um número fora da faixa de "
         "valores "
         "possíveis."},
        {"the \"@\" line replaced", "a.txt", [](QByteArray d) { return d.replace("\r\n@\r\n", "\r\n#\r\n"); },
         "Arquivo a.txt incompleto ou danificado: tem as 367 linhas do formato atual, mas a linha 3 é \"#\" "
         "em vez de "
         "\"@\"."},
        {"a ring limit with an exponent", "a.txt",
         [](QByteArray d) { return d.replace("\r\n32\r\n32\r\n", "\r\n1e300\r\n32\r\n"); },
         "Arquivo a.txt incompleto ou danificado: linha 8, valor '1e300': é um número fora da faixa de "
         "valores "
         "possíveis."},
        {"a ring limit that is not whole", "a.txt",
         [](QByteArray d) { return d.replace("\r\n32\r\n32\r\n", "\r\n31.5\r\n32\r\n"); },
         "Arquivo a.txt incompleto ou danificado: linha 8, valor '31.5': não é um número inteiro."},
        {"a power file with a 361st line", "d.txt", [](QByteArray d) { return d + "43.00 43.00 \r\n"; },
         "Arquivo d.txt incompleto ou danificado: tem 361 linhas, o arquivo deve ter exatamente 360."},
        {"a 10 MB token", "d.txt", [&](QByteArray d) { return d.replace(0, 5, "4" + huge + "x"); },
         "Arquivo d.txt incompleto ou danificado: linha 1, valor '4777777"},
    };

    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    int exam = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString prefix = examFilePrefix(dir.path(), 1, exam++);
        QByteArray files[3];
        int f = 0;
        for (const char* name : {"d.txt", "m.txt", "a.txt"}) {
            QByteArray data = readBytes(good + QLatin1String(name));
            if (qstrcmp(name, c.file) == 0)
                data = c.harm(data);
            writeBytes(prefix + QLatin1String(name), data);
            files[f++] = data;
        }
        rec.shown.clear();
        EXPECT_FALSE(op.CarregaExame(prefix));
        ASSERT_EQ(rec.shown.size(), 1);
        const QString text = rec.shown[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.message))) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(prefix) + QLatin1String(c.file)))
            << text.left(300).toStdString();
        EXPECT_LT(text.size(), 400); // a short excerpt of a bad token, never the token
        EXPECT_EQ(rec.shown[0].caption, QStringLiteral("Erro"));
        // Nothing stored changes: the files as they were, the exam loaded before still whole.
        f = 0;
        for (const char* name : {"d.txt", "m.txt", "a.txt"})
            EXPECT_EQ(readBytes(prefix + QLatin1String(name)), files[f++]) << name;
        EXPECT_EQ(op.matrizD(), D);
        EXPECT_EQ(op.matrizM(), M);
    }
}

TEST(BadExamFiles, OddButReadableFilesGivePlausibleValues)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.path(), dir.path(), 32};
    PlainExam plain;
    (*plain.D)[3][4] = 0; // a ring point without a power: "no value"
    GravaArquivoD(ctx, 1, 1, *plain.D);
    GravaArquivoM(ctx, 1, 1, *plain.M);
    GravaArquivoA(ctx, 1, 1, plain.n, 320, 240, {0, 0, 0, 0});
    const QString prefix = examFilePrefix(dir.path(), 1, 1);

    struct Case
    {
        const char* what;
        Harm harm;
    };
    const Case cases[] = {
        {"as written", [](QByteArray d) { return d; }},
        {"CR CR LF line ends", [](QByteArray d) { return d.replace("\r\n", "\r\r\n"); }},
        {"LF line ends", [](QByteArray d) { return d.replace("\r\n", "\n"); }},
        {"bare CR line ends", [](QByteArray d) { return d.replace("\r\n", "\r"); }},
        {"a blank line after the last", [](QByteArray d) { return d + "\r\n"; }},
    };
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    const QByteArray original[3] = {readBytes(prefix + "d.txt"), readBytes(prefix + "m.txt"),
                                    readBytes(prefix + "a.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int f = 0;
        for (const char* name : {"d.txt", "m.txt", "a.txt"})
            writeBytes(prefix + QLatin1String(name), c.harm(original[f++]));
        TBMapOperation op;
        ASSERT_TRUE(op.CarregaExame(prefix)) << rec.texts().join(u'|').toStdString();
        EXPECT_EQ(op.matrizD()[3][4], 0.0);
        EXPECT_EQ(op.matrizD()[359][32], 43.0 + 0.01 * (359 % 7));
        EXPECT_EQ(op.matrizM()[359][32], 224.0);
        EXPECT_EQ(op.aneisPorMeridiano()[359], 32);
        EXPECT_EQ(op.centroY(), 240.0);
    }
    EXPECT_TRUE(rec.shown.isEmpty()) << rec.texts().join(u'|').toStdString();
}

TEST(BadExamMaps, OneBadMeridianCostsThatMeridianAloneAndIsNamedOnce)
{
    ConeLibrary cone;
    ASSERT_TRUE(cone.bind(stagedConeLibrary())) << cone.errorText().toStdString();
    const ModelExam sphere = modelExam(Surface::sphere(7.8), cone.load(QStringLiteral("4"), kZ0), 32);

    struct Case
    {
        const char* what;
        std::function<void(ModelExam&)> harm;
        bool positions; ///< the ring geometry is damaged: the elevation loses the meridian too
    };
    const Case cases[] = {
        {"equal ring positions", [](ModelExam& e) { e.m[0][2] = e.m[0][1]; }, true},
        {"a position out of order", [](ModelExam& e) { e.m[0][5] = e.m[0][3]; }, true},
        {"a position that is not finite", [](ModelExam& e) { e.m[0][7] = INFINITY; }, true},
        {"a power that is not finite", [](ModelExam& e) { e.D[0][4] = NAN; }, false},
    };
    for (int type : {0, 1, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", map type " + std::to_string(type));
            ModelExam e = sphere;
            c.harm(e);
            RecordingMessageService rec;
            ScopedMessageService guard(&rec);
            const double F = kF, Z0 = kZ0;
            const int N = 32;
            TBFuncoesMapas maps(e.D, e.m, e.n, F, Z0, QStringLiteral("4"), N, &cone);
            maps.DefineTipoMapa(type);
            EXPECT_TRUE(rec.shown.isEmpty()); // told to the caller, not shown
            ASSERT_EQ(maps.mensagens().size(), 1) << maps.mensagens().join(u'|').toStdString();
            EXPECT_TRUE(
                maps.mensagens()[0].endsWith(QStringLiteral("Meridianos deixados sem valores no mapa: 1.")))
                << maps.mensagens()[0].toStdString();
            const auto& grid = maps.gradePotencia();
            int kept = 0;
            for (int i = 0; i < kMeridians; ++i) {
                bool any = false;
                for (int k = 0; k < kGridSamples; ++k) {
                    ASSERT_TRUE(std::isfinite(grid[i][k]));
                    any = any || grid[i][k] != 0;
                }
                kept += any;
                if (i == 0) {
                    EXPECT_FALSE(any);
                }
            }
            EXPECT_EQ(kept, 359);
            if (type == 3) {
                if (c.positions) {
                    EXPECT_EQ(maps.gradeElevacao()[0][40].cornea, 0.0);
                }
                EXPECT_NE(maps.gradeElevacao()[1][40].cornea, 0.0);
            }
            // The keratometry of the other meridians is that of the sphere.
            EXPECT_THROW(maps.Ceratometria(1.5), EMathError); // meridian 1 has no values
        }
    }
}

TEST(BadExamMaps, AMissingPowerStaysOutOfTheTangentialDerivative)
{
    ConeLibrary cone;
    ASSERT_TRUE(cone.bind(stagedConeLibrary())) << cone.errorText().toStdString();
    ModelExam e = modelExam(Surface::sphere(7.8), cone.load(QStringLiteral("4"), kZ0), 32);
    const double P = kKeratometric / 7.8;
    e.D[10][12] = 0; // no value at ring 12 of meridian 11
    const double F = kF, Z0 = kZ0;
    const int N = 32;
    RecordingMessageService rec;
    ScopedMessageService guard(&rec);
    TBFuncoesMapas maps(e.D, e.m, e.n, F, Z0, QStringLiteral("4"), N, &cone);
    maps.DefineTipoMapa(1);
    EXPECT_TRUE(rec.shown.isEmpty()) << rec.texts().join(u'|').toStdString();
    EXPECT_EQ(e.D[10][12], 0.0); // still no value
    for (int j = 1; j <= 32; ++j)
        if (j != 12) {
            EXPECT_NEAR(e.D[10][j], P, 0.3) << "ring " << j; // no spike beside the missing point
        }
    for (int k = 0; k < kGridSamples; ++k) {
        const double v = maps.gradePotencia()[10][k];
        if (v != 0) {
            EXPECT_NEAR(v, P, 0.3) << "sample " << k;
        }
    }
}

TEST(BadExamFiles, AMatrixIsWrittenOnlyForARingCountOfTheInstrument)
{
    QTemporaryDir dir;
    const PlainExam plain;
    for (int rings : {0, 15, 33, -1}) {
        const ExamFileContext ctx{dir.path(), dir.path(), rings};
        EXPECT_THROW(GravaArquivoD(ctx, 1, 1, *plain.D), EExamDataError) << rings;
        EXPECT_THROW(GravaArquivoM(ctx, 1, 1, *plain.M), EExamDataError) << rings;
    }
    EXPECT_FALSE(QFile::exists(examFilePrefix(dir.path(), 1, 1) + QStringLiteral("d.txt")));
}
