#include "TextCodec.h"

#include <QFile>
#include <QSaveFile>

namespace lumetra {

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes (kept as the C1 control).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QByteArray toWin1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] == c || (kHigh[i] == 0 && c == 0x80 + i)) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

QString fromWin1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

QString fromWin1252(const char* bytes)
{
    return bytes ? fromWin1252(QByteArray(bytes)) : QString();
}

QByteArray joinLinesCrLf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += toWin1252(line);
        out += "\r\n";
    }
    return out;
}

QStringList splitLines(const QByteArray& bytes)
{
    // Every CR and LF ends a line: a run of CRs with the LF after it (CR LF, CR CR LF, a bare
    // CR) is one line end, each further LF an empty line.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            ++i;
            continue;
        }
        lines.append(fromWin1252(bytes.mid(start, i - start)));
        while (i < n && bytes[i] == '\r')
            ++i;
        if (i < n && bytes[i] == '\n')
            ++i;
        start = i;
    }
    if (start < n)
        lines.append(fromWin1252(bytes.mid(start)));
    return lines;
}

bool writeTextFile(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = joinLinesCrLf(lines);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool readTextFile(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitLines(file.readAll());
    return true;
}

QString controlCharacterProblem(const QString& fieldName, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7f)
            continue;
        QString what;
        switch (u) {
        case u'\n':
            what = QStringLiteral("uma quebra de linha");
            break;
        case u'\r':
            what = QStringLiteral("um retorno de carro");
            break;
        case u'\t':
            what = QStringLiteral("uma tabulação");
            break;
        default:
            what = QStringLiteral("o caractere invisível de código %1").arg(int(u));
        }
        return QStringLiteral(
                   "O campo \"%1\" contém %2, que não pode ser gravado. Retire-o e grave novamente.")
            .arg(fieldName, what);
    }
    return {};
}

} // namespace lumetra
