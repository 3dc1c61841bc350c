#include "BackupMedium.h"

#include "SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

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

bool isPlainFileUnder(const QString& root, const QString& relative)
{
    // Each step is looked at itself (lstat): a link anywhere on the way could lead out of the
    // medium, to a system file.
    if (relative.isEmpty() || relative.startsWith(u'/') ||
        relative.split(u'/').contains(QStringLiteral("..")))
        return false;
    QString path = QDir::cleanPath(root);
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        path += u'/' + parts[i];
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        const bool last = i == parts.size() - 1;
        if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

Manifest::Check Manifest::verify(const QString& root, const QString& relative) const
{
    const QString expected = sha256(relative);
    if (expected.isEmpty())
        return Check::NotListed;
    const QString path = QDir(root).filePath(relative);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return Check::Missing;
    if (!isPlainFileUnder(root, relative))
        return Check::NotRegular;
    return fileSha256(path) == expected ? Check::Ok : Check::Differs;
}

QString Manifest::verifyAll(const QString& root) const
{
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it) {
        const QString shown = QDir::toNativeSeparators(QDir(root).filePath(it.key()));
        switch (verify(root, it.key())) {
        case Check::Ok:
        case Check::NotListed:
            continue;
        case Check::Missing:
            return QStringLiteral("O arquivo %1, que consta da lista de conferência %2, não está na mídia.")
                .arg(shown, kManifestFile);
        case Check::NotRegular:
            return QStringLiteral(
                       "O arquivo %1 da mídia não é um arquivo comum (é uma ligação simbólica, uma pasta "
                       "ou um dispositivo).")
                .arg(shown);
        case Check::Differs:
            return QStringLiteral(
                       "O arquivo %1 da mídia está danificado: seu conteúdo não confere com a lista de "
                       "conferência %2.")
                .arg(shown, kManifestFile);
        }
    }
    // A file the backup never listed would be restored without a digest to check it by.
    for (const QString& dirName : {kExamsDir, kReportsDir}) {
        QDirIterator it(QDir(root).filePath(dirName), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isSymLink())
                continue; // never followed; the restore refuses and logs it
            const QString relative = QDir(root).relativeFilePath(it.filePath());
            const QString inside = relative.section(u'/', 1);
            // Names outside the layout are never restored (the restore logs them).
            const bool restorable = dirName == kExamsDir ? isExamFileName(inside) : isReportFileName(inside);
            if (restorable && !m_sums.contains(relative))
                return QStringLiteral("O arquivo %1 da mídia não consta da lista de conferência %2.")
                    .arg(QDir::toNativeSeparators(it.filePath()), kManifestFile);
        }
    }
    return {};
}

} // namespace lumetra::medium
