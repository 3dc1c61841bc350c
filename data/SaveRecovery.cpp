#include "SaveRecovery.h"

#include "SafeFile.h"
#include "UfrmDataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRecovery, "lumetra.recovery")

namespace lumetra {

namespace {

const QString kStagingPrefix = QStringLiteral(".gravando-");

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return true; // not ours to judge
    if (pid == qint64(::getpid()))
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

struct Kind
{
    const char* table; ///< EXAMES or LAUDOS
    const char* noun;  ///< "exame" / "laudo"
    QRegularExpression file;
};

bool sameContent(const QString& a, const QString& b)
{
    const QString x = fileSha256(a), y = fileSha256(b);
    return !x.isEmpty() && x == y;
}

void recoverFolder(TDMPrincipal& dm, const QString& root, const QString& folder, const Kind& kind,
                   RecoveryOutcome& out)
{
    // Which rows were committed: one look-up per item, asked before anything moves so that a
    // database error leaves the folder as it was.
    struct Item
    {
        QString patient, code;
        QStringList files; // names inside the patient folder
    };
    QMap<QString, Item> items;
    QStringList strays;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        const QString patient = QDir(folder).relativeFilePath(f.path());
        const auto m = kind.file.match(f.fileName());
        static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,9}$"));
        if (!m.hasMatch() || !digits.match(patient).hasMatch()) {
            strays << f.filePath();
            continue;
        }
        Item& item = items[patient + u'/' + m.captured(1)];
        item.patient = patient;
        item.code = m.captured(1);
        item.files << f.fileName();
    }
    QMap<QString, bool> committed;
    try {
        for (auto i = items.cbegin(); i != items.cend(); ++i) {
            const QVariant n = dm.selectValue(
                QStringLiteral(
                    "SELECT COUNT(*) AS N FROM %1 WHERE CODIGO = :Codigo AND CODPACIENTE = :CodPaciente")
                    .arg(QLatin1String(kind.table)),
                {{QStringLiteral("Codigo"), i->code.toLongLong()},
                 {QStringLiteral("CodPaciente"), i->patient.toLongLong()}},
                QStringLiteral("N"));
            committed.insert(i.key(), n.toInt() > 0);
        }
    } catch (const std::exception& e) {
        qCWarning(lcRecovery).noquote() << "staging folder" << folder << "left: database error" << e.what();
        out.problems << QStringLiteral("A pasta %1 não foi verificada: o banco de dados não respondeu.")
                            .arg(QDir::toNativeSeparators(folder));
        return;
    }

    bool keep = false;
    for (auto i = items.cbegin(); i != items.cend(); ++i) {
        const QString what =
            QStringLiteral("%1 %2 do paciente %3").arg(QLatin1String(kind.noun), i->code, i->patient);
        if (!committed.value(i.key())) {
            for (const QString& name : i->files)
                QFile::remove(QDir(folder).filePath(i->patient + u'/' + name));
            qCWarning(lcRecovery).noquote() << "interrupted save undone:" << what << "never committed, files"
                                            << i->files.join(u',') << "removed from" << folder;
            out.removed << what;
            continue;
        }
        bool whole = true;
        for (const QString& name : i->files) {
            const QString from = QDir(folder).filePath(i->patient + u'/' + name);
            const QString to = QDir(root).filePath(i->patient + u'/' + name);
            QString error;
            if (QFileInfo::exists(to)) {
                if (sameContent(from, to)) {
                    QFile::remove(from);
                    continue;
                }
                error = QStringLiteral("já existe outro arquivo %1").arg(QDir::toNativeSeparators(to));
            } else if (!QDir().mkpath(QFileInfo(to).path()) || !renameSynced(from, to, &error)) {
                if (error.isEmpty())
                    error = QStringLiteral("não foi possível criar a pasta %1")
                                .arg(QDir::toNativeSeparators(QFileInfo(to).path()));
            }
            if (!error.isEmpty()) {
                whole = false;
                keep = true;
                qCWarning(lcRecovery).noquote() << "interrupted save of" << what << "not finished:" << error;
                out.problems << QStringLiteral("A gravação interrompida do %1 não pôde ser concluída: %2. "
                                               "Os arquivos continuam em %3.")
                                    .arg(what, error, QDir::toNativeSeparators(folder));
            }
        }
        if (whole) {
            qCWarning(lcRecovery).noquote() << "interrupted save finished:" << what << "files"
                                            << i->files.join(u',') << "moved from" << folder;
            out.finished << what;
        }
    }
    for (const QString& stray : strays)
        QFile::remove(stray);
    if (items.isEmpty())
        qCInfo(lcRecovery).noquote() << "staging folder" << folder
                                     << "of an interrupted save held no exam or report";
    if (!keep)
        QDir(folder).removeRecursively();
}

void recoverRoot(TDMPrincipal& dm, const QString& root, const Kind& kind, RecoveryOutcome& out)
{
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    const QString mine = stagingWorkstation();
    const QStringList folders =
        QDir(root).entryList({kStagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        // .gravando-<estação>-<pid>-XXXXXX; a name of another form is not this program's.
        const QStringList fields = name.mid(kStagingPrefix.size()).split(u'-');
        if (fields.size() != 3 || fields[0] != mine)
            continue;
        bool number = false;
        const qint64 pid = fields[1].toLongLong(&number);
        if (!number || processRunning(pid))
            continue;
        recoverFolder(dm, root, QDir(root).filePath(name), kind, out);
    }
}

} // namespace

QString stagingWorkstation()
{
    QString name = QSysInfo::machineHostName();
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.') || c.unicode() > 127)
            c = u'_';
    return name.isEmpty() ? QStringLiteral("estacao") : name;
}

QString stagingTemplate(const QString& root)
{
    return QDir(root).filePath(
        QStringLiteral("%1%2-%3-XXXXXX").arg(kStagingPrefix, stagingWorkstation()).arg(qint64(::getpid())));
}

QString RecoveryOutcome::message() const
{
    if (nothingFound())
        return {};
    QStringList lines{
        QStringLiteral("Foram encontradas gravações interrompidas nesta estação (o programa foi "
                       "encerrado no meio de uma gravação).")};
    for (const QString& f : finished)
        lines << QStringLiteral("- %1: a gravação foi concluída agora.").arg(f);
    for (const QString& r : removed)
        lines << QStringLiteral("- %1: não chegou a ser gravado no banco de dados; seus arquivos temporários "
                                "foram removidos. Refaça-o se necessário.")
                     .arg(r);
    for (const QString& p : problems)
        lines << QStringLiteral("- ") + p;
    return lines.join(u'\n');
}

RecoveryOutcome recoverInterruptedSaves(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir)
{
    RecoveryOutcome out;
    // A restore cut short leaves the medium's database it was trying beside the live one. The
    // live one is open in this process now, so no restore of it is running anywhere.
    const QString staged = dm.databaseName() + QStringLiteral(".restaurando");
    if (dm.isConnected() && QFileInfo(staged).isFile() && QFile::remove(staged))
        qCWarning(lcRecovery).noquote() << "copy of an interrupted restore removed:" << staged;
    recoverRoot(dm, examsDir,
                {"EXAMES", "exame", QRegularExpression(QStringLiteral("^([1-9][0-9]{0,9})[dma]\\.txt$"))},
                out);
    recoverRoot(dm, reportsDir,
                {"LAUDOS", "laudo", QRegularExpression(QStringLiteral("^([1-9][0-9]{0,9})l\\.txt$"))}, out);
    return out;
}

} // namespace lumetra
