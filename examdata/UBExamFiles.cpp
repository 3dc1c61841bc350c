#include "UBExamFiles.h"

#include "ConvertError.h"
#include "ExamErrors.h"
#include "MessageService.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

const QString kLower = QStringLiteral("áàãâäéèêëíìîïóòõôöúùüûç");
const QString kUpper = QStringLiteral("ÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÜÛÇ");

QString patientDir(const QString& base, qint64 patientCode)
{
    return base + u'/' + QString::number(patientCode);
}

void ensureDir(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw EInOutError(QStringLiteral("Não foi possível criar o diretório %1").arg(QDir::toNativeSeparators(dir)));
}

void writeLines(const QString& path, const QStringList& lines)
{
    if (!writeTextFile(path, lines))
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(QDir::toNativeSeparators(path)));
}

void writeMatrix(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode, const TMatrizAngAnel& matrix,
                 const char* suffix)
{
    const int columns = std::clamp(ctx.ringCount, 0, kMaxRingLimit) + 1;
    QStringList lines;
    lines.reserve(kMeridians);
    for (const auto& row : matrix) {
        QString line;
        line.reserve(columns * 6);
        for (int j = 0; j < columns; ++j) {
            line += formatMatrixValue(row[j]);
            line += u' ';
        }
        lines.append(line);
    }
    ensureDir(patientDir(ctx.examsDir, patientCode));
    writeLines(examFilePrefix(ctx.examsDir, patientCode, examCode) + QLatin1String(suffix), lines);
}

void showError(const QString& text)
{
    showMessage(text, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
}

ExamFileStatus damaged(const QString& shownName, const QString& why)
{
    showError(QStringLiteral("Arquivo %1 incompleto ou danificado: %2").arg(shownName, why));
    return ExamFileStatus::Damaged;
}

} // namespace

QString examFilePrefix(const QString& examsDir, qint64 patientCode, qint64 examCode)
{
    return patientDir(examsDir, patientCode) + u'/' + QString::number(examCode);
}

QString reportFilePath(const QString& reportsDir, qint64 patientCode, qint64 reportCode)
{
    return patientDir(reportsDir, patientCode) + u'/' + QString::number(reportCode) + QStringLiteral("l.txt");
}

double ConverteNumero(const QString& text)
{
    const QString sep = QLocale().decimalPoint();
    QString t = text;
    if (!t.contains(sep)) {
        const QChar other = sep == QLatin1String(",") ? u'.' : u',';
        const qsizetype at = t.indexOf(other);
        if (at >= 0)
            t.replace(at, 1, sep);
    }
    // The regional rules allow only S as separator: under "," a "." left over is not a number.
    if (sep != QLatin1String(".")) {
        if (t.contains(u'.'))
            throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
        t.replace(sep, QStringLiteral("."));
    }
    double value = 0;
    if (!tryStrToFloat(t, value))
        throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
    return value;
}

QString formatMatrixValue(double value)
{
    const double rounded = std::round(std::abs(value) * 100.0) / 100.0;
    QString digits = QString::number(rounded, 'f', 2);
    if (digits.indexOf(u'.') < 2)
        digits.prepend(u'0');
    return (value < 0 && rounded != 0) ? u'-' + digits : digits;
}

QString MaiusculaAcentuada(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c >= u'a' && c <= u'z') {
            out[i] = QChar(c.unicode() - u'a' + u'A');
        } else {
            const qsizetype at = kLower.indexOf(c);
            if (at >= 0)
                out[i] = kUpper.at(at);
        }
    }
    return out;
}

int readMatrixLine(const QString& line, std::array<double, kRingColumns>& row)
{
    int count = 0;
    qsizetype start = 0;
    while (start < line.size() && count < kRingColumns) {
        qsizetype end = line.indexOf(u' ', start);
        if (end < 0)
            end = line.size();
        row[count++] = ConverteNumero(line.mid(start, end - start));
        start = end + 1;
    }
    return count;
}

TMatrizAngAnel LeBlocoMatriz(const QStringList& lines, int first)
{
    if (first < 0 || lines.size() - first < kMeridians)
        throw EConvertError(QStringLiteral("Bloco de matriz incompleto: são necessárias %1 linhas a partir da linha %2")
                                .arg(kMeridians)
                                .arg(first + 1));
    TMatrizAngAnel m{};
    for (int k = 0; k < kMeridians; ++k)
        readMatrixLine(lines.at(first + k), m[k]);
    return m;
}

void GravaArquivoD(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode, const TMatrizAngAnel& matrix)
{
    writeMatrix(ctx, patientCode, examCode, matrix, "d.txt");
}

void GravaArquivoM(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode, const TMatrizAngAnel& matrix)
{
    writeMatrix(ctx, patientCode, examCode, matrix, "m.txt");
}

void GravaArquivoA(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode, const TMatrizAng& ringLimits,
                   double centroX, double centroY, const TAuxiliares& auxiliares)
{
    QStringList lines;
    lines.reserve(7 + kMeridians);
    lines << QString::number(std::llround(centroX)) << QString::number(std::llround(centroY)) << QStringLiteral("@");
    for (int v : auxiliares)
        lines << QString::number(v);
    for (int v : ringLimits)
        lines << QString::number(v);
    ensureDir(patientDir(ctx.examsDir, patientCode));
    writeLines(examFilePrefix(ctx.examsDir, patientCode, examCode) + QStringLiteral("a.txt"), lines);
}

QByteArray laudoFileBytes(const TLaudoTextos& texts)
{
    // Box texts may hold LF or CR LF line breaks; the file has CR LF throughout. A box line that
    // is exactly a marker would end its section early on reading: it gets a trailing blank,
    // which the reader's joining of lines with blanks makes invisible.
    auto section = [](const QString& text) {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(u'\r', u'\n');
        QStringList lines = t.split(u'\n');
        for (QString& line : lines)
            if (line == QLatin1String("@") || line == QLatin1String("*"))
                line += u' ';
        return lines;
    };
    QStringList lines;
    const QString* boxes[] = {&texts.condicoes, &texts.olhoDireito, &texts.olhoEsquerdo, &texts.conclusao,
                              &texts.comentarios};
    for (int b = 0; b < 5; ++b) {
        lines << section(*boxes[b]);
        if (b < 4)
            lines << QStringLiteral("@");
    }
    QByteArray data = joinLinesCrLf(lines);
    data += '*'; // the end marker has no line end after it
    return data;
}

bool GravaLaudo(const ExamFileContext& ctx, qint64 patientCode, qint64 reportCode, const TLaudoTextos& texts)
{
    const QString path = reportFilePath(ctx.reportsDir, patientCode, reportCode);
    ensureDir(patientDir(ctx.reportsDir, patientCode));
    const QByteArray data = laudoFileBytes(texts);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(QDir::toNativeSeparators(path)));

    if (QFileInfo::exists(path)) {
        showMessage(QStringLiteral("Laudo gravado com sucesso."), QStringLiteral("Informação"), MsgButtons::Ok,
                    MsgIcon::Information);
        return true;
    }
    showMessage(QStringLiteral("Não foi possível gravar o arquivo de laudo."), QStringLiteral("Informação"),
                MsgButtons::Ok, MsgIcon::Information);
    return false;
}

TLaudoTextos LeLaudo(const QString& path)
{
    QStringList lines;
    if (!readTextFile(path, lines))
        throw EInOutError(QStringLiteral("Não foi possível ler o arquivo %1").arg(QDir::toNativeSeparators(path)));
    TLaudoTextos out;
    QString* boxes[] = {&out.condicoes, &out.olhoDireito, &out.olhoEsquerdo, &out.conclusao, &out.comentarios};
    qsizetype at = 0;
    for (int b = 0; b < 5; ++b) {
        while (at < lines.size()) {
            const QString& line = lines.at(at++);
            if (line == QLatin1String("@") || (b == 4 && line == QLatin1String("*")))
                break;
            *boxes[b] += u' ' + line;
        }
    }
    return out;
}

ExamFileStatus readMatrixFile(const QString& path, const QString& shownName, TMatrizAngAnel& target,
                              std::array<int, kMeridians>* valuesPerLine)
{
    if (!QFileInfo::exists(path)) {
        showError(QStringLiteral("Arquivo %1 não encontrado!").arg(shownName));
        return ExamFileStatus::Missing;
    }
    QStringList lines;
    if (!readTextFile(path, lines))
        return damaged(shownName, QStringLiteral("não foi possível lê-lo."));
    if (lines.size() < kMeridians)
        return damaged(shownName, QStringLiteral("tem %1 linhas, são necessárias %2.").arg(lines.size()).arg(kMeridians));
    for (int k = 0; k < kMeridians; ++k) {
        const int n = readMatrixLine(lines.at(k), target[k]);
        if (valuesPerLine)
            (*valuesPerLine)[k] = n;
    }
    return ExamFileStatus::Ok;
}

ExamFileStatus readSummaryFile(const QString& path, ExamSummary& summary)
{
    const QString name = QStringLiteral("a.txt");
    if (!QFileInfo::exists(path)) {
        showError(QStringLiteral("Arquivo a.txt não encontrado!"));
        return ExamFileStatus::Missing;
    }
    QStringList lines;
    if (!readTextFile(path, lines))
        return damaged(name, QStringLiteral("não foi possível lê-lo."));
    const bool legacy = lines.size() >= 3 && lines.at(2) != QLatin1String("@");
    const int needed = legacy ? 2 + kMeridians : 7 + kMeridians;
    if (lines.size() < needed)
        return damaged(name, QStringLiteral("tem %1 linhas, são necessárias %2.").arg(lines.size()).arg(needed));

    ExamSummary s;
    s.legacy = legacy;
    s.centroX = ConverteNumero(lines.at(0));
    s.centroY = ConverteNumero(lines.at(1));
    int at = 2;
    if (!legacy) {
        at = 3;
        for (int& v : s.auxiliares)
            v = strToInt(lines.at(at++));
    }
    for (int k = 0; k < kMeridians; ++k) {
        const int v = strToInt(lines.at(at++));
        // A limit outside the matrix would make every later computation read past its rows.
        if (v < 0 || v > kMaxRingLimit)
            return damaged(name, QStringLiteral("limite de anéis %1 no meridiano %2 (deve estar entre 0 e %3).")
                                     .arg(v)
                                     .arg(k + 1)
                                     .arg(kMaxRingLimit));
        s.aneisPorMeridiano[k] = v;
    }
    summary = s;
    return ExamFileStatus::Ok;
}

} // namespace lumetra
