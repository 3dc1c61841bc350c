#include "IniFile.h"

#include "ConvertError.h"
#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVector>

#include <algorithm>
#include <optional>

namespace lumetra {

namespace {

enum class LineKind { Other, Section, Entry };

/// One line of the file as byte offsets, so that a write can splice the file without
/// re-encoding the lines it does not touch.
struct Line
{
    qsizetype start = 0;
    qsizetype end = 0;  ///< end of the content, before CR LF / LF
    qsizetype next = 0; ///< start of the following line
    LineKind kind = LineKind::Other;
    QString name;      ///< section name or key
    QString value;     ///< entry value
    bool blank = true; ///< nothing but blanks
};

/// Blanks are spaces and tabs only: a value such as a no-break-space thousands separator survives.
QString trimBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b);
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

/// Every CR and LF ends a line: a run of CRs with the LF after it (CR LF, CR CR LF as some
/// editors and transfers leave, a bare CR) is one line end; each further LF is an empty line.
qsizetype lineEndLength(const QByteArray& bytes, qsizetype at)
{
    qsizetype i = at;
    while (i < bytes.size() && bytes[i] == '\r')
        ++i;
    if (i < bytes.size() && bytes[i] == '\n')
        ++i;
    return i - at;
}

/// A file saved by an editor as UTF-8 (with or without its mark): valid UTF-8 that holds at
/// least one multi-byte character. Latin-1 text with accents is practically never valid UTF-8.
bool isUtf8Text(const QByteArray& bytes)
{
    bool multiByte = false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            multiByte = true;
            break;
        }
    if (!multiByte)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(bytes));
    return !decoder.hasError();
}

/// The file's bytes as this program writes them (Windows-1252): a UTF-8 file is converted as a
/// whole before one of its values is changed, so that it never holds both encodings.
QByteArray asWin1252(const QByteArray& bytes)
{
    if (!isUtf8Text(bytes))
        return bytes;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return toWin1252(text);
}

QVector<Line> parse(const QByteArray& bytes)
{
    const bool utf8 = isUtf8Text(bytes);
    auto decode = [utf8](const QByteArray& raw) {
        if (!utf8)
            return fromWin1252(raw);
        QString text = QString::fromUtf8(raw);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    };
    QVector<Line> lines;
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        Line line;
        line.start = pos;
        line.end = pos;
        while (line.end < n && bytes[line.end] != '\r' && bytes[line.end] != '\n')
            ++line.end;
        line.next = lineEndLength(bytes, line.end) + line.end;
        const QString text = trimBlanks(decode(bytes.mid(line.start, line.end - line.start)));
        line.blank = text.isEmpty();
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            if (close > 0) {
                line.kind = LineKind::Section;
                line.name = trimBlanks(text.mid(1, close - 1));
            }
        } else if (!text.isEmpty() && !text.startsWith(u';') && !text.startsWith(u'#')) {
            const qsizetype eq = text.indexOf(u'=');
            if (eq > 0) {
                line.kind = LineKind::Entry;
                line.name = trimBlanks(text.left(eq));
                line.value = trimBlanks(text.mid(eq + 1));
            }
        }
        lines.append(line);
        pos = line.next;
    }
    return lines;
}

/// Reads the whole file; nullopt when it exists but cannot be read. A missing file is empty.
std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QVector<Line> load(const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    return bytes ? parse(*bytes) : QVector<Line>();
}

/// The section header line and the end of its lines (the next header); header == -1 when absent.
struct SectionRange
{
    qsizetype header = -1;
    qsizetype last = -1;
};

SectionRange findSection(const QVector<Line>& lines, const QString& section)
{
    SectionRange r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section)
            continue;
        if (r.header >= 0) {
            r.last = i;
            return r;
        }
        if (sameName(lines[i].name, section))
            r.header = i;
    }
    if (r.header >= 0)
        r.last = lines.size();
    return r;
}

qsizetype findKey(const QVector<Line>& lines, const SectionRange& r, const QString& key)
{
    if (r.header < 0)
        return -1;
    for (qsizetype i = r.header + 1; i < r.last; ++i)
        if (lines[i].kind == LineKind::Entry && sameName(lines[i].name, key))
            return i;
    return -1;
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // A settings file in a directory the user may not create files in is still writable in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool lineEnded(const Line& line)
{
    return line.next > line.end;
}

} // namespace

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

bool IniFile::isReadable() const
{
    QFile file(m_path);
    return QFileInfo(m_path).isFile() && file.open(QIODevice::ReadOnly);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QVector<Line> lines = load(m_path);
    const qsizetype i = findKey(lines, findSection(lines, section), key);
    return i < 0 ? defaultValue : lines[i].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    return tryStrToInt(readString(section, key), value) ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    int value = 0;
    return tryStrToInt(readString(section, key), value) ? value != 0 : defaultValue;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(load(m_path), section).header >= 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const QVector<Line> lines = load(m_path);
    return findKey(lines, findSection(lines, section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& line : load(m_path)) {
        if (line.kind != LineKind::Section)
            continue;
        const bool seen =
            std::any_of(out.cbegin(), out.cend(), [&](const QString& s) { return sameName(s, line.name); });
        if (!seen)
            out.append(line.name);
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    const QVector<Line> lines = load(m_path);
    const SectionRange r = findSection(lines, section);
    QStringList out;
    if (r.header < 0)
        return out;
    for (qsizetype i = r.header + 1; i < r.last; ++i) {
        if (lines[i].kind != LineKind::Entry)
            continue;
        const bool seen = std::any_of(out.cbegin(), out.cend(),
                                      [&](const QString& k) { return sameName(k, lines[i].name); });
        if (!seen)
            out.append(lines[i].name);
    }
    return out;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& rawValue)
{
    // A line break in a value would start a new entry or section in the file.
    QString value = rawValue;
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const std::optional<QByteArray> read = readBytes(m_path);
    if (!read)
        return false;
    QByteArray bytes = asWin1252(*read);
    const QVector<Line> lines = parse(bytes);
    const SectionRange r = findSection(lines, section);
    const qsizetype k = findKey(lines, r, key);

    if (k >= 0) {
        // Everything up to the "=" stays as the file has it; only the value changes.
        const Line& line = lines[k];
        const qsizetype valueStart = bytes.indexOf('=', line.start) + 1;
        bytes.replace(valueStart, line.end - valueStart, toWin1252(trimBlanks(value)));
    } else if (r.header >= 0) {
        // After the section's last non-blank line, so blank lines between sections stay where they are.
        qsizetype after = r.header;
        for (qsizetype i = r.header + 1; i < r.last; ++i)
            if (!lines[i].blank)
                after = i;
        QByteArray insert;
        if (!lineEnded(lines[after]))
            insert += "\r\n";
        insert += toWin1252(trimBlanks(key) + u'=' + trimBlanks(value)) + "\r\n";
        bytes.insert(lines[after].next, insert);
    } else {
        QByteArray append;
        if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
            append += "\r\n";
        append += toWin1252(u'[' + trimBlanks(section) + u']') + "\r\n";
        append += toWin1252(trimBlanks(key) + u'=' + trimBlanks(value)) + "\r\n";
        bytes += append;
    }
    return saveBytes(m_path, bytes);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    const std::optional<QByteArray> read = readBytes(m_path);
    if (!read)
        return false;
    QByteArray bytes = asWin1252(*read);
    const QVector<Line> lines = parse(bytes);
    const qsizetype k = findKey(lines, findSection(lines, section), key);
    if (k < 0)
        return true;
    bytes.remove(lines[k].start, lines[k].next - lines[k].start);
    return saveBytes(m_path, bytes);
}

} // namespace lumetra
