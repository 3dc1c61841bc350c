#include "BackupModule.h"

#include "BackupMedium.h"
#include "IniFile.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

/// The label of the disc in the drive: the medium's own label file, else the one of the
/// current disc of the state file, written to the medium.
QString mediumLabel(const Config& config, QString* error)
{
    QFile file(QDir(config.medium).filePath(medium::kLabelFile));
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(file.readAll()).trimmed();
        if (medium::isDiscLabel(text))
            return text;
    }
    const IniFile state(config.stateFile);
    const QString label = medium::discLabel(state.readInteger(kSection, QStringLiteral("DiscoAtual"), 0));
    if (!writeFileSafely(file.fileName(), label.toLatin1(), error))
        return {};
    return label;
}

struct FileToCopy
{
    QString source;
    QString relative; ///< on the medium
    qint64 size = 0;
};

bool addCount(IniFile& state, const QString& key, int by)
{
    return state.writeInteger(kSection, key, state.readInteger(kSection, key, 0) + by);
}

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
    medium::Manifest manifest;
    if (!manifest.load(config.medium, &out.error))
        return out;
    const QString label = mediumLabel(config, &out.error);
    if (label.isEmpty())
        return out;

    const QDir root(config.medium);
    qint64 done = 0;
    int copied = 0;
    // Each file is synced as it is written; the directories that got new names are synced once
    // each before the manifest lists them (one sync per patient instead of one per file).
    QSet<QString> touched;
    auto syncTouched = [&] {
        for (const QString& dir : touched)
            syncDirectory(dir);
        touched.clear();
    };
    for (const FileToCopy& f : files) {
        const QString target = root.filePath(f.relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            out.error = QStringLiteral("Não foi possível criar a pasta de %1 na mídia.").arg(f.relative);
            return out;
        }
        // An exam file never changes once written: the same bytes already on the medium stay.
        const QString existing = manifest.sha256(f.relative);
        if (!existing.isEmpty() && QFileInfo(target).isFile() && fileSha256(f.source) == existing &&
            fileSha256(target) == existing) {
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
            (void)manifest.save(config.medium);
            return out;
        }
        manifest.set(f.relative, copy.sha256);
        done += f.size;
        ++copied;
        if (progress && !progress(f.relative, done, total)) {
            out.error = QStringLiteral("Backup cancelado.");
            syncTouched();
            (void)manifest.save(config.medium);
            return out;
        }
    }
    syncTouched();
    if (!manifest.save(config.medium, &out.error))
        return out;
    syncDirectory(config.medium);

    IniFile state(config.stateFile);
    if (!config.stateFile.isEmpty()) {
        if (state.readInteger(kSection, QStringLiteral("NumExamDisco"), 0) == 0 &&
            state.readInteger(kSection, QStringLiteral("NumLauDisco"), 0) == 0)
            state.writeString(kSection, QStringLiteral("UltDsk"), now());
        addCount(state, QStringLiteral("NumExamDisco"), int(items.size()));
        addCount(state, QStringLiteral("NumLauDisco"), reports);
        addCount(state, QStringLiteral("NumExamGeral"), int(items.size()));
        addCount(state, QStringLiteral("NumArquivos"), copied);
        addCount(state, QStringLiteral("ArquivosGeral"), copied);
        state.writeString(kSection, QStringLiteral("UltBkp"), now());
    }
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
    QString error;
    medium::Manifest manifest;
    if (!manifest.load(config.medium, &error) || manifest.entries().isEmpty()) {
        out.problems
            << (error.isEmpty()
                    ? QStringLiteral("A mídia não tem a lista de conferência %1.").arg(medium::kManifestFile)
                    : error);
        appendLog(config, QStringLiteral("Restauração recusada"), out.problems);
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

    // The whole medium is checked before anything is copied: one damaged file and the backup
    // is not trusted.
    QStringList damaged;
    qint64 total = 0;
    for (const Candidate& c : candidates) {
        const auto check = manifest.verify(config.medium, c.relative);
        if (check != medium::Manifest::Check::Ok)
            damaged << QStringLiteral("%1: %2").arg(c.relative,
                                                    check == medium::Manifest::Check::NotListed
                                                        ? QStringLiteral("não consta da lista de conferência")
                                                        : QStringLiteral("conteúdo não confere"));
        total += c.size;
    }
    if (!damaged.isEmpty()) {
        out.problems = damaged;
        appendLog(config, QStringLiteral("Restauração recusada: mídia danificada"), damaged);
        return out;
    }

    QStringList conflicts;
    qint64 done = 0;
    for (const Candidate& c : candidates) {
        const QFileInfo local(c.localPath);
        if (local.exists() || local.isSymLink()) {
            if (!local.isFile() || fileSha256(c.localPath) != manifest.sha256(c.relative))
                conflicts
                    << QStringLiteral("Mantido o arquivo local, diferente do backup: %1").arg(c.localPath);
            done += c.size;
            continue;
        }
        if (!QDir().mkpath(local.absolutePath())) {
            conflicts << QStringLiteral("Não foi possível criar a pasta de %1").arg(c.localPath);
            continue;
        }
        const SafeCopy copy = copyFileSafely(root.filePath(c.relative), c.localPath, [&](qint64 bytes) {
            if (progress)
                (void)progress(c.relative, done + bytes, total);
        });
        if (!copy.ok || copy.sha256 != manifest.sha256(c.relative)) {
            if (copy.ok)
                QFile::remove(c.localPath);
            out.problems << conflicts << refused
                         << (copy.ok ? QStringLiteral("%1 mudou durante a cópia").arg(c.relative)
                                     : copy.error);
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
