#include "UBVersionInfo.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace lumetra {

namespace {

constexpr quint16 kShnXindex = 0xFFFF;
constexpr quint32 kShtNobits = 8;
constexpr qint64 kMaxStamp = 64; ///< "65535.65535.65535.65535" fits many times over
constexpr quint64 kMaxSections = 65536;
const char kSectionName[] = ".lumetra_version";

/// Reads exactly len bytes at off; false when the file is too short or unreadable.
bool readAt(QFile& file, quint64 off, char* buffer, qint64 len)
{
    const quint64 size = static_cast<quint64>(file.size());
    if (len < 0 || off > size || static_cast<quint64>(len) > size - off)
        return false;
    return file.seek(static_cast<qint64>(off)) && file.read(buffer, len) == len;
}

template <typename T> T le(const char* p)
{
    return qFromLittleEndian<T>(p);
}

struct SectionHeader
{
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

bool readSection(QFile& file, quint64 shoff, quint16 entsize, quint64 index, SectionHeader& out)
{
    char h[64];
    if (index > (static_cast<quint64>(file.size()) / entsize))
        return false;
    if (!readAt(file, shoff + index * entsize, h, sizeof h))
        return false;
    out.name = le<quint32>(h + 0);
    out.type = le<quint32>(h + 4);
    out.offset = le<quint64>(h + 24);
    out.size = le<quint64>(h + 32);
    out.link = le<quint32>(h + 40);
    return true;
}

QString stampOf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    char eh[64];
    if (!readAt(file, 0, eh, sizeof eh))
        return {};
    if (std::memcmp(eh,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        eh[4] != 2 /* 64-bit */ || eh[5] != 1 /* little-endian */)
        return {};
    const quint64 shoff = le<quint64>(eh + 0x28);
    const quint16 entsize = le<quint16>(eh + 0x3A);
    quint64 count = le<quint16>(eh + 0x3C);
    quint64 strndx = le<quint16>(eh + 0x3E);
    if (shoff == 0 || shoff > static_cast<quint64>(file.size()) || entsize < 64)
        return {};
    // Files with very many sections keep the real count and string-table index in section 0.
    if (count == 0 || strndx == kShnXindex) {
        SectionHeader first;
        if (!readSection(file, shoff, entsize, 0, first))
            return {};
        if (count == 0)
            count = first.size;
        if (strndx == kShnXindex)
            strndx = first.link;
    }
    // A header that claims more section headers than the file holds belongs to a cut file.
    if (count == 0 || count > kMaxSections || strndx >= count ||
        count * entsize > static_cast<quint64>(file.size()) - shoff)
        return {};
    SectionHeader strtab;
    if (!readSection(file, shoff, entsize, strndx, strtab) || strtab.type == kShtNobits)
        return {};
    const qint64 nameLen = sizeof kSectionName; // with its NUL
    for (quint64 i = 0; i < count; ++i) {
        SectionHeader sh;
        if (!readSection(file, shoff, entsize, i, sh))
            return {};
        if (sh.type == kShtNobits || sh.name > strtab.size ||
            strtab.size - sh.name < static_cast<quint64>(nameLen))
            continue;
        char name[sizeof kSectionName];
        if (!readAt(file, strtab.offset + sh.name, name, nameLen) ||
            std::memcmp(name, kSectionName, nameLen) != 0)
            continue;
        char text[kMaxStamp + 1] = {};
        const qint64 len = static_cast<qint64>(qMin<quint64>(sh.size, kMaxStamp));
        if (!readAt(file, sh.offset, text, len))
            return {};
        const QByteArray bytes(text, static_cast<qsizetype>(qstrnlen(text, static_cast<uint>(len))));
        for (char c : bytes)
            if (c < 0x20 || c > 0x7E)
                return {};
        return QString::fromLatin1(bytes);
    }
    return {};
}

int partNumber(const QString& part)
{
    // Only plain decimal digits: a stamp part such as "0x1F" is not a version number.
    bool ok = false;
    const int v = part.toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

QString TBVersionInfo::readStamp(const QString& fileName)
{
    return stampOf(fileName);
}

void TBVersionInfo::split(const QString& text, QString& major, QString& minor, QString& release,
                          QString& build)
{
    QString rest = text;
    auto take = [&rest]() {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0)
            return QString();
        const QString part = rest.left(dot);
        rest = rest.mid(dot + 1);
        return part;
    };
    major = take();
    minor = take();
    release = take();
    build = rest;
}

bool TBVersionInfo::ReadVersionInfo(const QString& fileName)
{
    m_text.clear();
    m_major.clear();
    m_minor.clear();
    m_release.clear();
    m_build.clear();
    m_text = stampOf(fileName);
    if (m_text.isEmpty())
        return false;
    split(m_text, m_major, m_minor, m_release, m_build);
    return true;
}

int TBVersionInfo::MinorVersion() const
{
    return partNumber(m_minor);
}

int TBVersionInfo::BuildNumber() const
{
    return partNumber(m_build);
}

QString TBVersionInfo::FileVersionNumbers(const QString& fileName)
{
    const QStringList parts = stampOf(fileName).split(u'.');
    if (parts.size() != 4)
        return {};
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok, 10);
        if (!ok || n[i] < 0)
            return {};
    }
    return QString::asprintf("%d.%d.%d.%d", n[0], n[1], n[2], n[3]);
}

} // namespace lumetra
