#include "UBExamFiles.h"

#include "ConvertError.h"
#include "ExamErrors.h"
#include "MessageService.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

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
        throw EInOutError(
            QStringLiteral("Não foi possível criar o diretório %1").arg(QDir::toNativeSeparators(dir)));
}

void writeLines(const QString& path, const QStringList& lines)
{
    if (!writeTextFile(path, lines))
        throw EInOutError(
            QStringLiteral("Não foi possível gravar o arquivo %1").arg(QDir::toNativeSeparators(path)));
}

void writeMatrix(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                 const TMatrizAngAnel& matrix, const char* suffix)
{
    // A file of any other width would be read back as a different exam.
    if (ctx.ringCount != 16 && ctx.ringCount != 32)
        throw EExamDataError(
            QStringLiteral("Número de anéis %1 inválido (RingCount deve ser 16 ou 32); o exame não foi "
                           "gravado.")
                .arg(ctx.ringCount));
    const int columns = ctx.ringCount + 1;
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

ExamFileStatus damaged(const QString& shownName, const QString& why, const QString& path)
{
    QString text = QStringLiteral("Arquivo %1 incompleto ou danificado: %2").arg(shownName, why);
    if (!path.isEmpty())
        text += QStringLiteral("\n(%1)").arg(QDir::toNativeSeparators(path));
    showError(text);
    return ExamFileStatus::Damaged;
}

/// Lines the file holds, blank lines at its end not counted: an editor's final line break
/// must not make a file unreadable, but any further content is not one of the two layouts.
qsizetype contentLines(const QStringList& lines)
{
    qsizetype n = lines.size();
    while (n > 0 && lines.at(n - 1).trimmed().isEmpty())
        --n;
    return n;
}

QString lineValue(int line, const QString& value)
{
    return QStringLiteral("linha %1, valor '%2'").arg(line).arg(quotedExcerpt(value));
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
            throw EConvertError(
                QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(quotedExcerpt(text)));
        t.replace(sep, QStringLiteral("."));
    }
    double value = 0;
    if (!tryStrToFloat(t, value))
        throw EConvertError(
            QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(quotedExcerpt(text)));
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

namespace {

/// The values the exam files are written with ("-?digits[.digits]", the C form) read without
/// building strings: the same correctly rounded double as ConverteNumero gives them. Anything
/// else (a comma, a sign, spaces, a damaged value) is left to ConverteNumero.
bool plainDecimal(QStringView token, double& value)
{
    char buffer[40];
    const qsizetype n = token.size();
    if (n == 0 || n >= qsizetype(sizeof buffer))
        return false;
    qsizetype digits = 0, points = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = token[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && digits > 0 && points == 0 && i + 1 < n) {
            ++points;
        } else if (!(c == u'-' && i == 0)) {
            return false;
        }
        buffer[i] = char(c);
    }
    if (digits == 0)
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, v);
    if (ec != std::errc() || end != buffer + n || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

/// readMatrixLine without throwing: -1 and the value that is not a number in badToken.
/// Why a value was refused, said as what it is: a number written with an exponent is still a
/// number ("1e300"), only too large for the file or not a whole number.
QString refusedValue(const QString& token, bool wholeNumber)
{
    static const QRegularExpression numeric(
        QStringLiteral("^\\s*[-+]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][-+]?[0-9]+)?\\s*$"));
    if (!numeric.match(token).hasMatch())
        return QStringLiteral(": não é um número.");
    QString t = token.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e9)
        return QStringLiteral(": é um número fora da faixa de valores possíveis.");
    if (wholeNumber)
        return QStringLiteral(": não é um número inteiro.");
    return QStringLiteral(": não é um número.");
}

int readMatrixLineChecked(const QString& line, std::array<double, kRingColumns>& row, QString* badToken)
{
    int count = 0;
    qsizetype start = 0;
    while (start < line.size() && count < kRingColumns) {
        qsizetype end = line.indexOf(u' ', start);
        if (end < 0)
            end = line.size();
        const QStringView token = QStringView(line).mid(start, end - start);
        if (plainDecimal(token, row[count])) {
            ++count;
        } else {
            try {
                row[count++] = ConverteNumero(token.toString());
            } catch (const EConvertError&) {
                if (badToken)
                    *badToken = token.toString();
                return -1;
            }
        }
        start = end + 1;
    }
    return count;
}

} // namespace

int readMatrixLine(const QString& line, std::array<double, kRingColumns>& row)
{
    QString bad;
    const int count = readMatrixLineChecked(line, row, &bad);
    if (count < 0)
        (void)ConverteNumero(bad); // throws the conversion error of that value
    return count;
}

TMatrizAngAnel LeBlocoMatriz(const QStringList& lines, int first)
{
    if (first < 0 || lines.size() - first < kMeridians)
        throw EConvertError(
            QStringLiteral("Bloco de matriz incompleto: são necessárias %1 linhas a partir da linha %2")
                .arg(kMeridians)
                .arg(first + 1));
    TMatrizAngAnel m{};
    for (int k = 0; k < kMeridians; ++k)
        readMatrixLine(lines.at(first + k), m[k]);
    return m;
}

void GravaArquivoD(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                   const TMatrizAngAnel& matrix)
{
    writeMatrix(ctx, patientCode, examCode, matrix, "d.txt");
}

void GravaArquivoM(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                   const TMatrizAngAnel& matrix)
{
    writeMatrix(ctx, patientCode, examCode, matrix, "m.txt");
}

void GravaArquivoA(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                   const TMatrizAng& ringLimits, double centroX, double centroY,
                   const TAuxiliares& auxiliares)
{
    QStringList lines;
    lines.reserve(7 + kMeridians);
    lines << QString::number(std::llround(centroX)) << QString::number(std::llround(centroY))
          << QStringLiteral("@");
    for (int v : auxiliares)
        lines << QString::number(v);
    for (int v : ringLimits)
        lines << QString::number(v);
    ensureDir(patientDir(ctx.examsDir, patientCode));
    writeLines(examFilePrefix(ctx.examsDir, patientCode, examCode) + QStringLiteral("a.txt"), lines);
}

TMatrizAngAnel storedMatrix(const TMatrizAngAnel& matrix, int ringCount)
{
    TMatrizAngAnel out{};
    const int columns = std::clamp(ringCount + 1, 0, kRingColumns);
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j < columns; ++j)
            out[i][j] = formatMatrixValue(matrix[i][j]).toDouble(); // the writer's text, read back
    return out;
}

double storedCentre(double value)
{
    return double(std::llround(value));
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

bool GravaLaudo(const ExamFileContext& ctx, qint64 patientCode, qint64 reportCode, const TLaudoTextos& texts,
                QString* message)
{
    const QString path = reportFilePath(ctx.reportsDir, patientCode, reportCode);
    ensureDir(patientDir(ctx.reportsDir, patientCode));
    const QByteArray data = laudoFileBytes(texts);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EInOutError(
            QStringLiteral("Não foi possível gravar o arquivo %1").arg(QDir::toNativeSeparators(path)));

    const bool written = QFileInfo::exists(path);
    if (message)
        *message = written ? QStringLiteral("Laudo gravado com sucesso.")
                           : QStringLiteral("Não foi possível gravar o arquivo de laudo.");
    return written;
}

TLaudoTextos LeLaudo(const QString& path)
{
    QStringList lines;
    if (!readTextFile(path, lines))
        throw EInOutError(
            QStringLiteral("Não foi possível ler o arquivo %1").arg(QDir::toNativeSeparators(path)));
    TLaudoTextos out;
    QString* boxes[] = {&out.condicoes, &out.olhoDireito, &out.olhoEsquerdo, &out.conclusao,
                        &out.comentarios};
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
                              std::array<int, kMeridians>* valuesPerLine, MatrixKind kind)
{
    if (!QFileInfo::exists(path)) {
        showError(QStringLiteral("Arquivo %1 não encontrado!").arg(shownName));
        return ExamFileStatus::Missing;
    }
    QStringList lines;
    if (!readTextFile(path, lines))
        return damaged(shownName, QStringLiteral("não foi possível lê-lo."), path);
    const qsizetype count = contentLines(lines);
    if (count < kMeridians)
        return damaged(shownName,
                       QStringLiteral("tem %1 linhas, são necessárias %2.").arg(count).arg(kMeridians), path);
    if (count > kMeridians)
        return damaged(
            shownName,
            QStringLiteral("tem %1 linhas, o arquivo deve ter exatamente %2.").arg(count).arg(kMeridians),
            path);
    // Read aside: a refused file leaves target as it was.
    auto read = std::make_unique<TMatrizAngAnel>(target);
    std::array<int, kMeridians> counts{};
    for (int k = 0; k < kMeridians; ++k) {
        auto& row = (*read)[k];
        QString bad;
        counts[k] = readMatrixLineChecked(lines.at(k), row, &bad);
        if (counts[k] < 0)
            return damaged(shownName, lineValue(k + 1, bad) + refusedValue(bad, false), path);
        for (int j = 0; j < counts[k]; ++j) {
            const double v = row[j];
            const auto shown = [v] { return QString::number(v, 'g', 8); };
            if (kind == MatrixKind::Power && v != 0 && !(v >= kMinPower_D && v <= kMaxPower_D))
                return damaged(
                    shownName,
                    lineValue(k + 1, shown()) +
                        QStringLiteral(": a potência deve estar entre %1 e %2 D (0 para \"sem valor\").")
                            .arg(kMinPower_D)
                            .arg(kMaxPower_D),
                    path);
            if (kind == MatrixKind::RingPosition && !(v >= 0 && v <= kMaxRingPosition))
                return damaged(
                    shownName,
                    lineValue(k + 1, shown()) +
                        QStringLiteral(": a posição do anel deve estar entre 0 e %1.").arg(kMaxRingPosition),
                    path);
        }
    }
    target = *read;
    if (valuesPerLine)
        *valuesPerLine = counts;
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
        return damaged(name, QStringLiteral("não foi possível lê-lo."), path);
    const qsizetype count = contentLines(lines);
    const bool legacy = count >= 3 && lines.at(2).trimmed() != QLatin1String("@");
    const int needed = legacy ? 2 + kMeridians : 7 + kMeridians;
    if (count < needed)
        return damaged(name, QStringLiteral("tem %1 linhas, são necessárias %2.").arg(count).arg(needed),
                       path);
    // One line more or less than a layout is not a layout: a current file that lost its "@"
    // line would otherwise read as a legacy one with every ring limit four meridians off.
    if (legacy && count == 7 + kMeridians)
        return damaged(
            name,
            QStringLiteral("tem as %1 linhas do formato atual, mas a linha 3 é \"%2\" em vez de \"@\".")
                .arg(count)
                .arg(quotedExcerpt(lines.at(2).trimmed())),
            path);
    if (count > needed)
        return damaged(
            name,
            QStringLiteral("tem %1 linhas; o formato atual tem %2 (com a linha \"@\") e o antigo %3.")
                .arg(count)
                .arg(7 + kMeridians)
                .arg(2 + kMeridians),
            path);

    ExamSummary s;
    s.legacy = legacy;
    int at = 0;
    try {
        s.centroX = ConverteNumero(lines.at(at++));
        s.centroY = ConverteNumero(lines.at(at++));
        if (!legacy) {
            at = 3;
            for (int& v : s.auxiliares)
                v = strToInt(lines.at(at++));
        }
        for (int k = 0; k < kMeridians; ++k) {
            const int v = strToInt(lines.at(at++));
            // A limit outside the matrix would make every later computation read past its rows.
            if (v < 0 || v > kMaxRingLimit)
                return damaged(name,
                               QStringLiteral("limite de anéis %1 no meridiano %2 (deve estar entre 0 e %3).")
                                   .arg(v)
                                   .arg(k + 1)
                                   .arg(kMaxRingLimit),
                               path);
            s.aneisPorMeridiano[k] = v;
        }
    } catch (const EConvertError&) {
        // Lines 1 and 2 are the centre (any number); the others whole numbers.
        return damaged(name, lineValue(at, lines.at(at - 1)) + refusedValue(lines.at(at - 1), at > 2), path);
    }
    summary = s;
    return ExamFileStatus::Ok;
}

} // namespace lumetra
