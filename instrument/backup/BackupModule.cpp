#include "BackupModule.h"

#include "BackupMedium.h"
#include "IniFile.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStorageInfo>

#include <dlfcn.h>
#include <unistd.h>

namespace lumetra::backupmodule {

namespace {

const QString kSection = QStringLiteral("BACKUP");
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
// The state a workstation that never made a backup reads as (the tools window's reset writes it).
const QString kNeverBackedUp = QStringLiteral("01/01/2007 00:00:00");
// Room kept free on the medium beyond the files themselves (the manifest, directory entries).
constexpr qint64 kMarginBytes = 1 << 20;

QString moduleDir()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDir), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

QString cleanAbsolute(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QString p = QDir::cleanPath(path.trimmed());
    return QFileInfo(p).isAbsolute() ? p : QString();
}

QString now()
{
    return QDateTime::currentDateTime().toString(kDateTimeFormat);
}

void appendLog(const Config& config, const QString& title, const QStringList& lines)
{
    if (config.stateFile.isEmpty() || lines.isEmpty())
        return;
    QFile log(QFileInfo(config.stateFile).absoluteDir().filePath(QStringLiteral("LogRestauracao.txt")));
    if (!log.open(QIODevice::Append))
        return;
    QByteArray text = ("=== " + title + " " + now() + " ===\r\n").toLatin1();
    for (const QString& line : lines)
        text += line.toLatin1() + "\r\n";
    log.write(text);
    log.close();
}

/// The label of the disc in the drive, as the program wrote it to the medium before the call;
/// without one, the label of the state file's current disc. Neither file is written here.
QString mediumLabel(const Config& config)
{
    QFile file(QDir(config.medium).filePath(medium::kLabelFile));
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(file.readAll()).trimmed();
        if (medium::isDiscLabel(text))
            return text;
    }
    return medium::discLabel(
        IniFile(config.stateFile).readInteger(kSection, QStringLiteral("DiscoAtual"), 0));
}

struct FileToCopy
{
    QString source;
    QString relative; ///< on the medium
    qint64 size = 0;
};

} // namespace

Config currentConfig()
{
    Config config;
    const IniFile file(QDir(moduleDir()).filePath(QStringLiteral("Backup.ini")));
    const QString medium = qEnvironmentVariable("LUMETRA_BACKUP_MIDIA");
    const QString state = qEnvironmentVariable("LUMETRA_BACKUP_ESTADO");
    config.medium =
        cleanAbsolute(!medium.isEmpty() ? medium : file.readString(kSection, QStringLiteral("MIDIA")));
    config.stateFile =
        cleanAbsolute(!state.isEmpty() ? state : file.readString(kSection, QStringLiteral("ESTADO")));
    return config;
}

QString mediumProblem(const QString& medium, bool forWriting)
{
    if (medium.isEmpty())
        return QStringLiteral("Nenhuma mídia de backup configurada.");
    const QFileInfo info(medium);
    if (!info.isDir())
        return QStringLiteral("A mídia de backup %1 não está montada.").arg(medium);
    if (forWriting && ::access(QFile::encodeName(medium).constData(), W_OK) != 0)
        return QStringLiteral("A mídia de backup %1 está protegida contra gravação.").arg(medium);
    if (!forWriting && ::access(QFile::encodeName(medium).constData(), R_OK | X_OK) != 0)
        return QStringLiteral("A mídia de backup %1 não pode ser lida.").arg(medium);
    return {};
}

QStringList summary(const Config& config)
{
    const IniFile state(config.stateFile);
    QString last = state.readString(kSection, QStringLiteral("UltBkp"), kNeverBackedUp).trimmed();
    // The start-up check reads the date from this line: anything unreadable reads as "never".
    if (!QDateTime::fromString(last, kDateTimeFormat).isValid() &&
        !QDate::fromString(last.left(10), QStringLiteral("dd/MM/yyyy")).isValid())
        last = kNeverBackedUp;
    const int disc = state.readInteger(kSection, QStringLiteral("DiscoAtual"), 0);
    const QString problem = mediumProblem(config.medium, true);
    QString space = QStringLiteral("-");
    if (problem.isEmpty()) {
        const QStorageInfo storage(config.medium);
        space = QStringLiteral("%1 MB").arg(storage.bytesAvailable() / (1024 * 1024));
    }
    return {
        QStringLiteral("Módulo de backup Lumetra (mídia em diretório)"),
        QStringLiteral("Mídia: %1")
            .arg(config.medium.isEmpty() ? QStringLiteral("(não configurada)") : config.medium),
        QStringLiteral("Situação: %1").arg(problem.isEmpty() ? QStringLiteral("pronta") : problem),
        QStringLiteral("Disco atual: %1").arg(medium::discLabel(disc)),
        QStringLiteral("Neste disco: %1 exames, %2 laudos")
            .arg(state.readInteger(kSection, QStringLiteral("NumExamDisco"), 0))
            .arg(state.readInteger(kSection, QStringLiteral("NumLauDisco"), 0)),
        // 25 characters before the date: it starts at character 26.
        QStringLiteral("Último backup realizado: ") + last,
        QStringLiteral("Espaço livre na mídia: %1").arg(space),
    };
}

CopyOutcome createBackup(const Config& config, const QStringList& examLines, const QStringList& reportLines,
                         const QString& examsDir, const QString& reportsDir, const Progress& progress)
{
    CopyOutcome out;
    QStringList items; // exam items in list order
    QList<FileToCopy> files;
    qint64 total = 0;
    for (const QString& line : examLines) {
        if (line.isEmpty())
            continue;
        if (!medium::isExamFileName(line)) {
            out.error = QStringLiteral("Nome de arquivo de exame inválido na lista: %1").arg(line);
            return out;
        }
        const QString item = medium::examItemOf(line);
        if (items.isEmpty() || items.last() != item)
            items << item;
        const QFileInfo source(QDir(examsDir).filePath(line));
        if (source.isFile()) {
            files << FileToCopy{source.absoluteFilePath(), medium::kExamsDir + u'/' + line, source.size()};
            total += source.size();
        }
    }
    int reports = 0;
    for (const QString& line : reportLines) {
        if (line.isEmpty())
            continue;
        if (!medium::isReportFileName(line)) {
            out.error = QStringLiteral("Nome de arquivo de laudo inválido na lista: %1").arg(line);
            return out;
        }
        ++reports;
        const QFileInfo source(QDir(reportsDir).filePath(line));
        if (source.isFile()) {
            files << FileToCopy{source.absoluteFilePath(), medium::kReportsDir + u'/' + line, source.size()};
            total += source.size();
        }
    }

    out.error = mediumProblem(config.medium, true);
    if (!out.error.isEmpty())
        return out;
    const QStorageInfo storage(config.medium);
    if (storage.bytesAvailable() < total + kMarginBytes) {
        out.error =
            QStringLiteral("A mídia de backup não tem espaço suficiente (%1 KB livres, %2 KB necessários).")
                .arg(storage.bytesAvailable() / 1024)
                .arg((total + kMarginBytes) / 1024);
        return out;
    }
    const QString label = mediumLabel(config);

    const QDir root(config.medium);
    qint64 done = 0;
    // Each file is synced as it is written; the directories that got new names are synced once
    // each at the end (one sync per patient instead of one per file).
    QSet<QString> touched;
    auto syncTouched = [&] {
        for (const QString& dir : touched)
            syncDirectory(dir);
        touched.clear();
    };
    QMap<QString, QString> sums; // name inside Exames/ or Laudos/ -> sha256 on the medium
    for (const FileToCopy& f : files) {
        const QString target = root.filePath(f.relative);
        if (!makeOwnerOnlyPath(QFileInfo(target).absolutePath())) {
            out.error = QStringLiteral("Não foi possível criar a pasta de %1 na mídia.").arg(f.relative);
            return out;
        }
        const QString inside = f.relative.section(u'/', 1);
        // An exam file never changes once written: the same bytes already on the medium stay.
        const QString source = fileSha256(f.source);
        if (!source.isEmpty() && medium::isPlainFileUnder(config.medium, f.relative) &&
            fileSha256(target) == source) {
            sums.insert(inside, source);
            done += f.size;
            continue;
        }
        const SafeCopy copy = copyFileSafely(
            f.source, target,
            [&](qint64 bytes) {
                if (progress)
                    (void)progress(f.relative, done + bytes, total);
            },
            DirectorySync::Caller);
        touched.insert(QFileInfo(target).absolutePath());
        if (!copy.ok) {
            out.error = copy.error;
            syncTouched();
            return out;
        }
        sums.insert(inside, copy.sha256);
        done += f.size;
        if (progress && !progress(f.relative, done, total)) {
            out.error = QStringLiteral("Backup cancelado.");
            syncTouched();
            return out;
        }
    }
    syncTouched();
    syncDirectory(config.medium);

    // One digest list per item, in list order, for the program's manifest.
    auto digestsOf = [&](const QStringList& lines, bool exams) {
        QStringList out;
        QString current;
        QStringList parts;
        auto flush = [&] {
            if (!current.isEmpty())
                out << parts.join(u';');
            parts.clear();
        };
        for (const QString& line : lines) {
            if (line.isEmpty())
                continue;
            const QString item = exams ? medium::examItemOf(line) : line;
            if (item != current) {
                flush();
                current = item;
            }
            if (sums.contains(line))
                parts << line + u'=' + sums.value(line);
        }
        flush();
        return out;
    };
    out.examDigests = digestsOf(examLines, true);
    out.reportDigests = digestsOf(reportLines, false);
    for (int i = 0; i < items.size(); ++i)
        out.examLabels << label;
    for (int i = 0; i < reports; ++i)
        out.reportLabels << label;
    out.result = 0;
    out.error.clear();
    return out;
}

RestoreOutcome restoreBackup(const Config& config, const QString& examsDir, const QString& reportsDir,
                             const Progress& progress)
{
    RestoreOutcome out;
    const QString problem = mediumProblem(config.medium, false);
    if (!problem.isEmpty()) {
        out.problems << problem;
        return out;
    }
    struct Candidate
    {
        QString relative; ///< on the medium
        QString localPath;
        qint64 size = 0;
    };
    QList<Candidate> candidates;
    QStringList refused;
    const QDir root(config.medium);
    for (const auto& [dirName, localDir, valid] :
         {std::tuple{medium::kExamsDir, examsDir, &medium::isExamFileName},
          std::tuple{medium::kReportsDir, reportsDir, &medium::isReportFileName}}) {
        const QString base = root.filePath(dirName);
        if (!QFileInfo(base).exists())
            continue;
        if (QFileInfo(base).isSymLink() || !QFileInfo(base).isDir()) {
            refused << QStringLiteral("Recusado (não é uma pasta comum): %1").arg(dirName);
            continue;
        }
        QDirIterator it(base, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString inside = QDir(base).relativeFilePath(info.filePath());
            if (info.isSymLink()) {
                refused << QStringLiteral("Recusado (ligação simbólica): %1/%2").arg(dirName, inside);
                continue;
            }
            if (info.isDir())
                continue;
            if (!info.isFile() || !valid(inside)) {
                refused << QStringLiteral("Recusado (nome fora do padrão): %1/%2").arg(dirName, inside);
                continue;
            }
            // A directory in the path that is a link would lead elsewhere: the iterator does
            // not follow links, so a regular file reached here lies under real directories.
            candidates << Candidate{dirName + u'/' + inside, QDir(localDir).filePath(inside), info.size()};
        }
    }

    // The program checked the whole medium against its manifest before calling: here the files
    // are only copied where no local file of that name exists.
    qint64 total = 0;
    for (const Candidate& c : candidates)
        total += c.size;

    QStringList conflicts;
    qint64 done = 0;
    for (const Candidate& c : candidates) {
        const QFileInfo local(c.localPath);
        if (local.exists() || local.isSymLink()) {
            if (!local.isFile() || fileSha256(c.localPath) != fileSha256(root.filePath(c.relative)))
                conflicts
                    << QStringLiteral("Mantido o arquivo local, diferente do backup: %1").arg(c.localPath);
            done += c.size;
            continue;
        }
        if (!makeOwnerOnlyPath(local.absolutePath())) {
            conflicts << QStringLiteral("Não foi possível criar a pasta de %1").arg(c.localPath);
            continue;
        }
        const SafeCopy copy = copyFileSafely(root.filePath(c.relative), c.localPath, [&](qint64 bytes) {
            if (progress)
                (void)progress(c.relative, done + bytes, total);
        });
        if (!copy.ok) {
            out.problems << conflicts << refused << copy.error;
            appendLog(config, QStringLiteral("Restauração interrompida"), out.problems);
            return out;
        }
        done += c.size;
        ++out.restored;
    }
    out.problems = conflicts + refused;
    appendLog(config, QStringLiteral("Restauração"), out.problems);
    out.result = int(out.problems.size());
    return out;
}

} // namespace lumetra::backupmodule
