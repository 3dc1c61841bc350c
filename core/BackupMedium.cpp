#include "BackupMedium.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace lumetra::medium {

namespace {
const QString kCode = QStringLiteral("(?:0|[1-9][0-9]{0,9})");
} // namespace

QString discLabel(int discNumber)
{
    const int n = qBound(0, discNumber, 9999);
    return QStringLiteral("VK13%1").arg(n, 4, 10, QLatin1Char('0'));
}

bool isDiscLabel(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^VK13[0-9]{4}$"));
    return re.match(text).hasMatch();
}

bool isExamFileName(const QString& relative)
{
    static const QRegularExpression re(QStringLiteral("^%1/%1[adm]\\.txt$").arg(kCode));
    return re.match(relative).hasMatch();
}

bool isReportFileName(const QString& relative)
{
    static const QRegularExpression re(QStringLiteral("^%1/%1l\\.txt$").arg(kCode));
    return re.match(relative).hasMatch();
}

QString examItemOf(const QString& examFileName)
{
    return examFileName.left(examFileName.size() - int(QStringLiteral("a.txt").size()));
}

bool Manifest::load(const QString& root, QString* error)
{
    m_sums.clear();
    QFile file(QDir(root).filePath(kManifestFile));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Não foi possível ler %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64})  (.+)$"));
    int number = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++number;
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty())
            continue;
        const auto m = line.match(text);
        if (!m.hasMatch()) {
            if (error)
                *error = QStringLiteral("%1: linha %2 inválida").arg(file.fileName()).arg(number);
            m_sums.clear();
            return false;
        }
        m_sums.insert(m.captured(2), m.captured(1));
    }
    return true;
}

bool Manifest::save(const QString& root, QString* error) const
{
    QByteArray bytes;
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it)
        bytes += it.value().toLatin1() + "  " + it.key().toUtf8() + '\n';
    return writeFileSafely(QDir(root).filePath(kManifestFile), bytes, error);
}

Manifest::Check Manifest::verify(const QString& root, const QString& relative) const
{
    const QString expected = sha256(relative);
    if (expected.isEmpty())
        return Check::NotListed;
    const QString path = QDir(root).filePath(relative);
    if (!QFileInfo(path).isFile())
        return Check::Missing;
    return fileSha256(path) == expected ? Check::Ok : Check::Differs;
}

} // namespace lumetra::medium
