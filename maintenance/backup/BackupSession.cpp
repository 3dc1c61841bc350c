#include "BackupSession.h"

#include "BackupMedium.h"
#include "BackupState.h"
#include "ClinicBackupLock.h"
#include "DatabaseCopy.h"
#include "MessageService.h"
#include "ModuleFailure.h"
#include "SafeFile.h"
#include "SaveRecovery.h"
#include "TestPause.h"
#include "TextCodec.h"
#include "UBBackupDLL.h"
#include "UBIniSettings.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UfrmDataModule.h"
#include "UnitOfWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QStorageInfo>
#include <QThread>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcBackup, "lumetra.backup")

namespace lumetra {

namespace {

const QString kCaption = QStringLiteral("Backup");
const QString kExamLog = QStringLiteral("LogBackupExame.txt");
const QString kReportLog = QStringLiteral("LogBackupLaudo.txt");
const QString kModuleName = QStringLiteral("Backup");
// Room kept on the medium beyond the files: directory entries, the manifest, the label.
constexpr qint64 kMarginBytes = 1 << 20;

QString megabytes(qint64 bytes)
{
    return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

bool inside(const QString& path, const QString& dir)
{
    return path == dir || path.startsWith(dir.endsWith(u'/') ? dir : dir + u'/');
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

void moduleFailure(const QString& action, const QString& path)
{
    reportModuleFailure(kModuleName, action, path);
}

} // namespace

BackupPaths backupPathsFrom(const TBIniSettings& settings, const QString& programDir)
{
    BackupPaths p;
    p.rootDir = settings.rootDir();
    p.examsDir = settings.examsDir();
    p.reportsDir = settings.reportsDir();
    p.databaseDir = settings.databaseDir();
    p.backupModule = settings.backupModule();
    p.programDir = programDir;
    const QString tool = settings.ReadValue(settings.FileName(), QStringLiteral("Str"),
                                            QStringLiteral("BACKUP"), QStringLiteral("FERRAMENTAMIDIA"));
    // A missing key reads as its error text: here it means "none".
    if (!tool.startsWith(QStringLiteral("Erro no parâmetro: ")))
        p.mediumTool = tool.trimmed();
    return p;
}

QString RotuloDisco(int discNumber)
{
    return medium::discLabel(discNumber);
}

struct BackupSession::Prepared
{
    QList<Item> exams;
    QList<Item> reports;
    QList<SkippedItem> skipped;
    qint64 itemBytes = 0;
};

BackupSession::BackupSession(TDMPrincipal& dm, BackupPaths paths, void* window, BackupProgress* progress)
    : m_dm(dm), m_paths(std::move(paths)), m_window(window), m_progress(progress)
{
    // A clinic keeps one backup state for all its workstations, in its shared folder.
    if (m_dm.connectionSettings().clinicMode())
        m_paths.rootDir = m_dm.connectionSettings().sharedFolder;
    freeBytes = [](const QString& root) { return QStorageInfo(root).bytesAvailable(); };
    startProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    waitForMediumTool = [] { QThread::sleep(7); };
}

void BackupSession::status(const QString& text)
{
    if (m_progress)
        m_progress->setStatus(text);
}

BackupResult BackupSession::fail(BackupResult result, const QString& text, const QString& caption)
{
    result.ok = false;
    result.message = text;
    if (m_progress)
        m_progress->setDetail({});
    showMessage(text, caption, MsgButtons::Ok, MsgIcon::Error);
    return result;
}

QString BackupSession::configuredDatabase() const
{
    return QDir(m_paths.databaseDir).filePath(QStringLiteral("DATABASE.GDB"));
}

bool BackupSession::serverMode() const
{
    return !m_dm.connectionSettings().serverName.isEmpty() || fb::isServerName(m_dm.databaseName());
}

BackupSummary BackupSession::summary()
{
    BackupSummary s;
    UBBackupDLL module;
    if (module.bind(m_paths.backupModule)) {
        s.moduleLoaded = true;
        ModuleStream resumo;
        const auto drive = module.InfoBackup(m_window, resumo);
        s.lines = resumo.lines();
        s.mediumRoot = module.backupRoot(drive.value_or(0));
        module.release();
        s.lines << QStringLiteral("Drive: ") + s.mediumRoot;
    }
    s.pendingExams = TDExames(m_dm).CountExamesSemBackup();
    s.pendingReports = TDLaudos(m_dm).CountLaudosSemBackup();
    return s;
}

QString BackupSession::mediumProblem(const QString& root, bool forWriting) const
{
    if (root.isEmpty())
        return QStringLiteral("O módulo de backup não indicou nenhuma mídia de backup.");
    // The letter fallback of a module without LumetraBackupRoot ("E:/") is not a place here.
    if (!QFileInfo(root).isAbsolute())
        return QStringLiteral("A mídia de backup \"%1\" não é um caminho completo.").arg(root);
    const QFileInfo info(root);
    if (!info.isDir())
        return QStringLiteral(
                   "A mídia de backup %1 não foi encontrada. Verifique se ela está conectada e montada.")
            .arg(root);
    if (forWriting && ::access(QFile::encodeName(root).constData(), W_OK) != 0)
        return QStringLiteral("A mídia de backup %1 está protegida contra gravação.").arg(root);
    if (::access(QFile::encodeName(root).constData(), R_OK | X_OK) != 0)
        return QStringLiteral("A mídia de backup %1 não pode ser lida.").arg(root);
    const QString medium = canonical(root);
    for (const QString& own :
         {m_paths.rootDir, m_paths.examsDir, m_paths.reportsDir, m_paths.databaseDir, m_paths.programDir}) {
        if (own.isEmpty())
            continue;
        const QString dir = canonical(own);
        if (inside(medium, dir) || inside(dir, medium))
            return QStringLiteral("A mídia de backup %1 não pode ficar dentro das pastas da estação (%2), "
                                  "nem contê-las.")
                .arg(root, own);
    }
    return {};
}

std::optional<QString> BackupSession::mediumRootFromModule()
{
    UBBackupDLL module;
    if (!module.bind(m_paths.backupModule)) {
        return std::nullopt;
    }
    ModuleStream resumo;
    const auto drive = module.InfoBackup(m_window, resumo);
    const QString root = module.backupRoot(drive.value_or(0));
    module.release();
    return root;
}

void BackupSession::writeLogs(const QList<SkippedItem>& skipped)
{
    QStringList exams, reports;
    for (const SkippedItem& s : skipped) {
        if (s.kind == QStringLiteral("exame"))
            exams << QStringLiteral("Exame não encontrado: %1/%2").arg(s.codPaciente).arg(s.codigo);
        else
            reports << QStringLiteral("Laudo não encontrado: %1/%2l.txt").arg(s.codPaciente).arg(s.codigo);
    }
    // Each run adds its own dated block: the list of an earlier run is never lost.
    const QString header =
        QStringLiteral("=== Backup de %1 ===").arg(now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    for (const auto& [name, lines] : {std::pair{kExamLog, exams}, std::pair{kReportLog, reports}}) {
        if (lines.isEmpty())
            continue;
        QFile log(QDir(m_paths.rootDir).filePath(name));
        if (!log.open(QIODevice::Append))
            continue;
        log.write(toWin1252(header + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")) +
                            QStringLiteral("\r\n")));
        log.close();
    }
}

bool BackupSession::prepare(Prepared& p, BackupResult& result)
{
    for (const auto& [dir, what] : {std::pair{m_paths.examsDir, QStringLiteral("exames")},
                                    std::pair{m_paths.reportsDir, QStringLiteral("laudos")}}) {
        const QFileInfo info(dir);
        if (dir.isEmpty() || !info.isDir() ||
            ::access(QFile::encodeName(dir).constData(), R_OK | X_OK) != 0) {
            result =
                fail(result, QStringLiteral("A pasta de %1 (%2) não foi encontrada ou não pode ser lida. "
                                            "Verifique o disco de dados; nenhum backup foi feito.")
                                 .arg(what, dir));
            return false;
        }
    }

    const QDir examsDir(m_paths.examsDir), reportsDir(m_paths.reportsDir);
    status(QStringLiteral("Preparando exames..."));
    TDExames exames(m_dm);
    QList<Item> candidates;
    exames.CursorExames(QStringLiteral("Backup"), QString(), QStringLiteral("SELECT"));
    for (; !exames.CursorEof();
         exames.CursorExames(QStringLiteral("Backup"), QString(), QStringLiteral("Next")))
        candidates << Item{exames.CursorCodigo(), exames.CursorCodPaciente(), {}};
    exames.CloseCursor();
    if (m_progress) {
        m_progress->setRange(qMax(1, int(candidates.size())));
        m_progress->setValue(0);
    }
    int step = 0;
    for (Item item : candidates) {
        const QString prefix = QStringLiteral("%1/%2").arg(item.codPaciente).arg(item.codigo);
        bool any = false;
        for (const char* suffix : {"a.txt", "d.txt", "m.txt"}) {
            const QString name = prefix + QString::fromLatin1(suffix);
            item.names << name;
            const qint64 size = fileSize(examsDir.filePath(name));
            any = any || QFileInfo(examsDir.filePath(name)).isFile();
            p.itemBytes += size;
        }
        if (any)
            p.exams << item;
        else
            p.skipped << SkippedItem{QStringLiteral("exame"), item.codigo, item.codPaciente,
                                     QStringLiteral("arquivos não encontrados")};
        if (m_progress)
            m_progress->setValue(++step);
    }

    status(QStringLiteral("Preparando laudos..."));
    TDLaudos laudos(m_dm);
    candidates.clear();
    laudos.CursorLaudos(QStringLiteral("Backup"), QString(), QStringLiteral("SELECT"));
    for (; !laudos.CursorEof();
         laudos.CursorLaudos(QStringLiteral("Backup"), QString(), QStringLiteral("Next")))
        candidates << Item{laudos.CursorCodigo(), laudos.CursorCodPaciente(), {}};
    laudos.CloseCursor();
    if (m_progress) {
        m_progress->setRange(qMax(1, int(candidates.size())));
        m_progress->setValue(0);
    }
    step = 0;
    for (Item item : candidates) {
        const QString name = QStringLiteral("%1/%2l.txt").arg(item.codPaciente).arg(item.codigo);
        item.names << name;
        if (QFileInfo(reportsDir.filePath(name)).isFile()) {
            p.itemBytes += fileSize(reportsDir.filePath(name));
            p.reports << item;
        } else {
            p.skipped << SkippedItem{QStringLiteral("laudo"), item.codigo, item.codPaciente,
                                     QStringLiteral("arquivo não encontrado")};
        }
        if (m_progress)
            m_progress->setValue(++step);
    }
    result.skipped = p.skipped;

    // Most files gone at once is a data disk that is not there, not a few lost exams.
    const qsizetype total = p.exams.size() + p.reports.size() + p.skipped.size();
    if (p.skipped.size() >= 2 && p.skipped.size() * 2 > total) {
        result = fail(result, QStringLiteral(
                                  "Os arquivos de %1 dos %2 exames e laudos sem backup não foram encontrados "
                                  "em %3 e %4. O disco de dados pode não estar conectado; nenhum backup "
                                  "foi feito e nada foi alterado.")
                                  .arg(p.skipped.size())
                                  .arg(total)
                                  .arg(m_paths.examsDir, m_paths.reportsDir));
        return false;
    }
    if (!p.skipped.isEmpty()) {
        writeLogs(p.skipped);
        status(QStringLiteral("Alguns exames/laudos não foram encontrados no disco e ficaram sem backup "
                              "(veja %1 e %2).")
                   .arg(kExamLog, kReportLog));
    }
    return true;
}

BackupSession::DiscOutcome BackupSession::newDisc(const QString& root, BackupResult& result)
{
    TBBackupState state(m_paths.rootDir);
    for (;;) {
        if (showMessage(QStringLiteral("Insira um NOVO disco no drive e pressione OK."), kCaption,
                        MsgButtons::OkCancel, MsgIcon::Question) != MsgAnswer::Ok)
            return DiscOutcome::Cancelled;
        if (mediumProblem(root, true).isEmpty())
            break;
    }
    const QString type = state.mediumType();
    const int n = state.currentDisc() + 1;
    const QString labelFile = QDir(root).filePath(medium::kLabelFile);
    if (type == QStringLiteral("ZIP")) {
        if (showMessage(
                QStringLiteral(
                    "Será necessário um disco formatado, ou seja, que não contenha nenhum arquivo.\r\n"
                    "Com a formatação todos os dados serão apagados! Deseja formatar o disco atual agora? "),
                kCaption, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes)
            showMessage(
                QStringLiteral("A formatação do disco é feita pelo sistema (o gerenciador de discos). "
                               "Formate a mídia montada em %1 e pressione OK para continuar.")
                    .arg(root),
                kCaption, MsgButtons::Ok, MsgIcon::Information);
        QString error;
        if (!writeFileSafely(labelFile, RotuloDisco(n).toLatin1(), &error)) {
            result = fail(result, error);
            return DiscOutcome::Stop;
        }
    } else if (type == QStringLiteral("CDR")) {
        if (showMessage(
                QStringLiteral(
                    "Será necessário um CD-RW formatado, ou seja, que não contenha nenhum arquivo e que "
                    "tenha sido gerado a partir do software apropriado.\r\nDeseja formatar o CD-RW agora?"
                    "\r\nEscolha \"Sim\" para formatar o CD-RW ou escolha \"Não\" se este já for um "
                    "CD-RW formatado"),
                kCaption, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes) {
            const QStringList command = QProcess::splitCommand(m_paths.mediumTool);
            if (command.isEmpty() || !startProgram(command.first(), command.mid(1))) {
                showMessage(command.isEmpty()
                                ? QStringLiteral("Nenhum programa de preparação da mídia está configurado "
                                                 "(BACKUP/FERRAMENTAMIDIA); prepare a mídia pelo sistema.")
                                : QStringLiteral("Não foi possível iniciar %1.").arg(command.first()),
                            kCaption, MsgButtons::Ok, MsgIcon::Error);
            } else {
                waitForMediumTool();
                if (showMessage(QStringLiteral("Deseja continuar o BackUp?"), kCaption, MsgButtons::YesNo,
                                MsgIcon::Question) != MsgAnswer::Yes) {
                    result.message = QStringLiteral("Backup cancelado.");
                    return DiscOutcome::Stop;
                }
            }
            QString error;
            if (!writeFileSafely(labelFile, RotuloDisco(n).toLatin1(), &error) ||
                !QFileInfo(labelFile).isFile()) {
                result = fail(result,
                              QStringLiteral("Erro ao gravar o arquivo .dat no CD. O BackUp será encerrado."),
                              QStringLiteral("BackUp"));
                return DiscOutcome::Stop;
            }
        }
    }
    state.startDisc(n);
    return DiscOutcome::Ready;
}

bool BackupSession::ensureRoom(const QString& root, qint64 needed, BackupResult& result)
{
    while (freeBytes(root) < needed) {
        const DiscOutcome outcome = newDisc(root, result);
        if (outcome == DiscOutcome::Stop)
            return false;
        if (outcome == DiscOutcome::Cancelled) {
            result =
                fail(result,
                     QStringLiteral("A mídia de backup não tem espaço suficiente: são necessários %1 MB e há "
                                    "%2 MB livres em %3. Nenhum exame foi marcado e a cópia anterior na "
                                    "mídia foi mantida.")
                         .arg(megabytes(needed), megabytes(qMax<qint64>(0, freeBytes(root))), root));
            return false;
        }
    }
    return true;
}

bool BackupSession::listOnMedium(const QString& root, const Prepared& p,
                                 const QMap<QString, QString>& reported, QString* error)
{
    // The manifest is the program's: each file the module was given is listed with the digest of
    // the workstation's copy, once the module's (or, when it gives none, the medium's own) agrees.
    medium::Manifest manifest;
    if (!manifest.load(root, error))
        return false;
    int files = 0;
    for (const auto& [items, dirName, localDir] :
         {std::tuple{&p.exams, medium::kExamsDir, m_paths.examsDir},
          std::tuple{&p.reports, medium::kReportsDir, m_paths.reportsDir}}) {
        for (const Item& item : *items) {
            for (const QString& name : item.names) {
                const QString local = QDir(localDir).filePath(name);
                if (!QFileInfo(local).isFile())
                    continue;
                const QString relative = dirName + u'/' + name;
                const QString expected = fileSha256(local, error);
                if (expected.isEmpty())
                    return false;
                QString onMedium = reported.value(relative);
                if (onMedium.isEmpty() && medium::isPlainFileUnder(root, relative))
                    onMedium = fileSha256(QDir(root).filePath(relative));
                if (onMedium != expected) {
                    *error = QStringLiteral(
                                 "O arquivo %1 não foi copiado corretamente para a mídia pelo módulo de "
                                 "backup.")
                                 .arg(QDir::toNativeSeparators(QDir(root).filePath(relative)));
                    return false;
                }
                manifest.set(relative, expected);
                ++files;
            }
        }
    }
    if (!manifest.save(root, error))
        return false;
    if (!TBBackupState(m_paths.rootDir)
             .recordBackup(int(p.exams.size()), int(p.reports.size()), files, now())) {
        *error = QStringLiteral("Não foi possível atualizar o arquivo de estado do backup %1.")
                     .arg(QDir::toNativeSeparators(TBBackupState(m_paths.rootDir).path()));
        return false;
    }
    return true;
}

bool BackupSession::markItems(const QList<Item>& exams, const QStringList& examLabels,
                              const QList<Item>& reports, const QStringList& reportLabels, QString* error)
{
    TDExames exames(m_dm);
    TDLaudos laudos(m_dm);
    try {
        // Everything or nothing: a failure rolls back every mark of this run.
        UnitOfWork unit(m_dm);
        for (int k = 0; k < exams.size(); ++k)
            exames.UpdateBackupExameByCodigo(exams[k].codigo, examLabels[k]);
        for (int k = 0; k < reports.size(); ++k)
            laudos.UpdateBackupLaudoByCodigo(reports[k].codigo, reportLabels[k]);
        unit.commit();
        return true;
    } catch (const fb::DbError& e) {
        *error = e.message();
        return false;
    }
}

bool BackupSession::copyDatabase(const QString& root, BackupResult& result)
{
    status(QStringLiteral("Copiando a base de dados..."));
    makeOwnerOnlyPath(QDir(root).filePath(medium::kDatabaseDir));
    const bool server = serverMode();
    const QString relative = server ? medium::kServerDatabaseFile : medium::kDatabaseFile;
    const QString target = QDir(root).filePath(relative);
    auto progress = [this](qint64 done, qint64 total) {
        if (!m_progress)
            return;
        m_progress->setRange(1000);
        m_progress->setValue(total > 0 ? int(done * 1000 / total) : 1000);
        m_progress->setDetail(
            QStringLiteral("DATABASE.GDB: %1 MB de %2 MB").arg(megabytes(done), megabytes(total)));
    };
    const SafeCopy copy = server ? backupServerDatabase(m_dm, target, progress)
                                 : copyEmbeddedDatabase(m_dm, configuredDatabase(), target, progress);
    if (!copy.ok) {
        result.message = copy.error;
        return false;
    }
    result.databaseBytes = copy.bytes;
    result.databaseSha256 = copy.sha256;

    medium::Manifest manifest;
    QString error;
    if (!manifest.load(root, &error)) {
        result.message = error;
        return false;
    }
    manifest.set(relative, copy.sha256);
    const QString stateFile = TBBackupState(m_paths.rootDir).path();
    if (QFileInfo(stateFile).isFile()) {
        const SafeCopy state = copyFileSafely(stateFile, QDir(root).filePath(medium::kStateFile));
        if (!state.ok) {
            result.message = state.error;
            return false;
        }
        manifest.set(medium::kStateFile, state.sha256);
    }
    if (!manifest.save(root, &error)) {
        result.message = error;
        return false;
    }
    // Checked again as it lies on the medium, now that everything is written.
    if (manifest.verify(root, relative) != medium::Manifest::Check::Ok) {
        result.message =
            QStringLiteral("A cópia da base de dados em %1 não confere com o original.").arg(target);
        return false;
    }
    syncDirectory(root);
    ::sync();
    return true;
}

BackupResult BackupSession::runBackup()
{
    BackupResult result;
    if (m_progress)
        m_progress->setDetail({});
    // The module and the medium first: nothing is prepared for a backup that cannot happen.
    const std::optional<QString> bound = mediumRootFromModule();
    if (!bound) {
        moduleFailure(QStringLiteral("fazer o backup"), m_paths.backupModule);
        result.message =
            QStringLiteral("O módulo de backup não pôde ser carregado: %1").arg(m_paths.backupModule);
        return result;
    }
    const QString root = *bound;
    const QString problem = mediumProblem(root, true);
    if (!problem.isEmpty())
        return fail(result, problem + QStringLiteral(" O backup não foi feito."));
    result.mediumRoot = root;
    ClinicBackupLock clinicLock;
    if (m_dm.connectionSettings().clinicMode() &&
        !clinicLock.acquire(m_paths.rootDir, m_dm.connectionSettings().workstationName()))
        return fail(result, clinicLock.refusal());
    // A save a crash interrupted is finished (or undone) first, so that its files are backed
    // up with its rows.
    if (const QString recovered =
            recoverInterruptedSaves(m_dm, m_paths.examsDir, m_paths.reportsDir).message();
        !recovered.isEmpty())
        showMessage(recovered, kCaption, MsgButtons::Ok, MsgIcon::Warning);

    Prepared p;
    if (!prepare(p, result))
        return result;
    const qint64 needed = p.itemBytes + fileSize(configuredDatabase()) +
                          fileSize(TBBackupState(m_paths.rootDir).path()) + kMarginBytes;
    if (!ensureRoom(root, needed, result))
        return result;

    // The label is the program's: the module reads it from the medium.
    {
        QFile labelFile(QDir(root).filePath(medium::kLabelFile));
        const QString current =
            labelFile.open(QIODevice::ReadOnly) && medium::isPlainFileUnder(root, medium::kLabelFile)
                ? QString::fromLatin1(labelFile.readAll()).trimmed()
                : QString();
        labelFile.close();
        QString labelError;
        if (!medium::isDiscLabel(current) &&
            !writeFileSafely(labelFile.fileName(),
                             RotuloDisco(TBBackupState(m_paths.rootDir).currentDisc()).toLatin1(),
                             &labelError))
            return fail(result, labelError + QStringLiteral(" O backup não foi feito."));
    }

    status(QStringLiteral("Preparação concluída. Realizando backup..."));
    QStringList examList, reportList;
    for (const Item& i : p.exams)
        examList << i.names;
    for (const Item& i : p.reports)
        reportList << i.names;
    UBBackupDLL module;
    if (!module.bind(m_paths.backupModule)) {
        moduleFailure(QStringLiteral("fazer o backup"), m_paths.backupModule);
        result.message =
            QStringLiteral("O módulo de backup não pôde ser carregado: %1").arg(m_paths.backupModule);
        return result;
    }
    ModuleStream exames, resExames, laudos, resLaudos;
    exames.writeLines(examList);
    exames.rewind();
    laudos.writeLines(reportList);
    laudos.rewind();
    const auto r = module.CriarBackup(m_window, exames, resExames, laudos, resLaudos, m_paths.examsDir,
                                      m_paths.reportsDir);
    module.release();
    if (!r || *r == -1)
        return fail(result,
                    QStringLiteral("O módulo de backup não conseguiu copiar os exames e laudos para %1. "
                                   "Nenhum exame ou laudo foi marcado.")
                        .arg(root));

    // Each result line is the item's label, optionally followed by a tab and the digests of its
    // files on the medium ("12/345d.txt=<sha256>;...").
    QStringList examLabels, reportLabels;
    QMap<QString, QString> reported; // "Exames/12/345d.txt" -> sha256
    for (const auto& [lines, labels, dirName] :
         {std::tuple{resExames.lines(), &examLabels, medium::kExamsDir},
          std::tuple{resLaudos.lines(), &reportLabels, medium::kReportsDir}}) {
        for (const QString& line : lines) {
            *labels << line.section(u'\t', 0, 0);
            for (const QString& pair : line.section(u'\t', 1).split(u';', Qt::SkipEmptyParts))
                reported.insert(dirName + u'/' + pair.section(u'=', 0, 0), pair.section(u'=', 1));
        }
    }
    auto valid = [](const QStringList& labels, qsizetype count) {
        if (labels.size() != count)
            return false;
        for (const QString& l : labels)
            if (l.trimmed().isEmpty() || l.size() > 10)
                return false;
        return true;
    };
    if (!valid(examLabels, p.exams.size()) || !valid(reportLabels, p.reports.size()))
        return fail(
            result,
            QStringLiteral("O módulo de backup devolveu %1 rótulos para %2 exames e %3 para %4 laudos "
                           "(um rótulo de até 10 caracteres por item). Nenhum exame ou laudo foi marcado.")
                .arg(examLabels.size())
                .arg(p.exams.size())
                .arg(reportLabels.size())
                .arg(p.reports.size()));
    QString error;
    if (!listOnMedium(root, p, reported, &error))
        return fail(result, error + QStringLiteral(" Nenhum exame ou laudo foi marcado."));
    if (!markItems(p.exams, examLabels, p.reports, reportLabels, &error))
        return fail(
            result,
            QStringLiteral("Não foi possível marcar os exames e laudos copiados; nenhum foi marcado.\r\n") +
                error);
    result.exams = int(p.exams.size());
    result.reports = int(p.reports.size());

    if (!copyDatabase(root, result))
        return fail(result, QStringLiteral(
                                "Os exames e laudos foram copiados, mas a cópia da base de dados falhou; a "
                                "cópia anterior na mídia foi mantida.\r\n") +
                                result.message);

    QString text = QStringLiteral("Backup dos Exames e Laudos concluído com êxito\r\n"
                                  "%1 exames, %2 laudos, base de dados de %3 MB copiados para %4.")
                       .arg(result.exams)
                       .arg(result.reports)
                       .arg(megabytes(result.databaseBytes), root);
    if (!result.skipped.isEmpty()) {
        QStringList names;
        for (const SkippedItem& s : result.skipped)
            names << QStringLiteral("%1 %2/%3").arg(s.kind).arg(s.codPaciente).arg(s.codigo);
        text += QStringLiteral("\r\nSem backup, por falta dos arquivos no disco: %1 (veja %2 e %3 em %4).")
                    .arg(names.join(QStringLiteral(", ")), kExamLog, kReportLog, m_paths.rootDir);
    }
    text += QStringLiteral("\r\nOs dados já estão gravados na mídia: pode remover a mídia.");
    result.ok = true;
    result.message = text;
    if (m_progress)
        m_progress->setDetail({});
    showMessage(text, kCaption, MsgButtons::Ok, MsgIcon::Information);
    status(QStringLiteral("Backup finalizado!"));
    return result;
}

RestoreResult BackupSession::runRestore()
{
    RestoreResult result;
    auto refuse = [&](const QString& text, MsgIcon icon = MsgIcon::Error) {
        result.ok = false;
        result.message = text;
        showMessage(text, kCaption, MsgButtons::Ok, icon);
        return result;
    };
    if (serverMode())
        return refuse(
            QStringLiteral(
                "A base de dados está em um servidor (%1): a restauração deve ser feita no servidor, "
                "pelo administrador. Nada foi alterado.\n\nCom o programa fechado em todas as estações, no "
                "servidor: gbak -c -user SYSDBA \"%2\" NOVO.fdb (a cópia do banco de dados na mídia), depois "
                "troque o arquivo antigo pelo novo; os exames e laudos voltam para a pasta da clínica pela "
                "cópia "
                "da mídia.")
                .arg(m_dm.databaseName(), medium::kServerDatabaseFile));

    const std::optional<QString> bound = mediumRootFromModule();
    if (!bound) {
        moduleFailure(QStringLiteral("restaurar o backup"), m_paths.backupModule);
        result.message =
            QStringLiteral("O módulo de backup não pôde ser carregado: %1").arg(m_paths.backupModule);
        return result;
    }
    const QString root = *bound;
    const QString problem = mediumProblem(root, false);
    if (!problem.isEmpty())
        return refuse(problem + QStringLiteral(" Nada foi alterado."));

    // The medium is checked once, whole, before anything is asked or copied: every file its
    // list names present, a regular file, and matching. One that is not and nothing is restored.
    medium::Manifest manifest;
    QString error;
    const QString mediumDb = QDir(root).filePath(medium::kDatabaseFile);
    if (!manifest.load(root, &error))
        return refuse(
            QStringLiteral("A lista de conferência %1 da mídia está danificada: %2 Nada foi alterado.")
                .arg(medium::kManifestFile, error));
    if (manifest.entries().isEmpty())
        return refuse(QStringLiteral("A mídia %1 não tem a lista de conferência %2: não é um backup desta "
                                     "estação ou o backup não terminou. Nada foi alterado.")
                          .arg(QDir::toNativeSeparators(root), medium::kManifestFile));
    if (!manifest.contains(medium::kDatabaseFile))
        return refuse(
            QStringLiteral("A mídia não tem a base de dados (%1 não consta da lista de conferência). "
                           "Nada foi alterado.")
                .arg(mediumDb));
    if (const QString bad = manifest.verifyAll(root); !bad.isEmpty())
        return refuse(bad + QStringLiteral(" Nada foi restaurado."));
    testPausePoint("restaurar-verificado");

    // The restored database is made ready and tried beside the live one first; it also tells
    // what the restore would take away.
    status(QStringLiteral("Verificando a base de dados da mídia..."));
    const QString live = configuredDatabase();
    const QString staged = live + QStringLiteral(".restaurando");
    QFile::remove(staged);
    const SafeCopy copy = copyFileSafely(mediumDb, staged);
    if (!copy.ok || copy.sha256 != manifest.sha256(medium::kDatabaseFile)) {
        QFile::remove(staged);
        return refuse(
            QStringLiteral("Não foi possível copiar a base de dados da mídia: %1 Nada foi alterado.")
                .arg(copy.ok ? QStringLiteral("o conteúdo mudou durante a cópia.") : copy.error));
    }
    if (!testAttach(staged, m_dm.connectionSettings(), &error)) {
        QFile::remove(staged);
        qCWarning(lcBackup).noquote() << "restored database" << staged << "does not open:" << error;
        return refuse(
            QStringLiteral("A base de dados da mídia não pode ser aberta (está danificada ou é de outra "
                           "versão; detalhes no registro do programa). Nada foi alterado."));
    }
    RestoreLoss loss;
    if (!restoreLoss(m_dm, staged, loss, &error)) {
        QFile::remove(staged);
        qCWarning(lcBackup).noquote() << "restore loss of" << staged << "not counted:" << error;
        return refuse(
            QStringLiteral("Não foi possível comparar a base de dados da mídia com a atual (detalhes no "
                           "registro do programa). Nada foi alterado."));
    }

    // What is on the medium against what is here, before anything is asked.
    auto labelOf = [&](const QString& relative) {
        if (!medium::isPlainFileUnder(root, relative))
            return QString();
        QFile f(QDir(root).filePath(relative));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
    };
    const TBBackupState localState(m_paths.rootDir);
    const bool stateListed = manifest.verify(root, medium::kStateFile) == medium::Manifest::Check::Ok;
    const QDateTime mediumDate =
        stateListed ? TBBackupState::lastBackupOf(QDir(root).filePath(medium::kStateFile)) : QDateTime();
    const QDateTime localDate = localState.lastBackup();
    const QString format = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    auto dateText = [&](const QDateTime& d) {
        return d.isValid() ? d.toString(format) : QStringLiteral("desconhecida");
    };
    QString mediumLabel = labelOf(medium::kLabelFile);
    if (mediumLabel.isEmpty())
        mediumLabel = QStringLiteral("sem rótulo");
    const QString localLabel = RotuloDisco(localState.currentDisc());
    QString lossText;
    if (loss.patients + loss.exams + loss.reports == 0)
        lossText = QStringLiteral("Nenhum paciente, exame ou laudo desta estação deixará de existir.");
    else
        lossText =
            QStringLiteral("A restauração REMOVERÁ da base de dados %1 pacientes, %2 exames e %3 laudos "
                           "feitos depois deste backup (os arquivos dos exames e laudos são mantidos).")
                .arg(loss.patients)
                .arg(loss.exams)
                .arg(loss.reports);
    const QString question =
        QStringLiteral(
            "Atenção! Esta operação irá substituir todos os exames\r\natuais pelos exames armazenados no "
            "último backup realizado.\r\r\nQualquer dúvida entrar em contato com o nosso suporte técnico.") +
        QStringLiteral(
            "\r\n\r\nBackup na mídia: disco %1, de %2.\r\nEsta estação: disco %3, último backup em %4.\r\n"
            "%5\r\nA base de dados atual será guardada antes da restauração.")
            .arg(mediumLabel, dateText(mediumDate), localLabel, dateText(localDate), lossText);
    auto cancelled = [&] {
        QFile::remove(staged);
        result.message = QStringLiteral("Restauração cancelada.");
        return result;
    };
    if (showMessage(question, QStringLiteral("Restaurar backup"), MsgButtons::OkCancel, MsgIcon::Question) !=
        MsgAnswer::Ok)
        return cancelled();
    if (localDate.isValid() && (!mediumDate.isValid() || mediumDate < localDate)) {
        if (showMessage(
                QStringLiteral(
                    "O backup da mídia (%1) é mais antigo que o último backup desta estação (%2).\r\n"
                    "Exames e laudos feitos depois dele não estarão na base restaurada (seus arquivos "
                    "são mantidos). Deseja restaurar assim mesmo?")
                    .arg(dateText(mediumDate), dateText(localDate)),
                QStringLiteral("Atenção"), MsgButtons::YesNo, MsgIcon::Warning) != MsgAnswer::Yes)
            return cancelled();
    }

    status(QStringLiteral("Restaurando exames e laudos..."));
    UBBackupDLL module;
    if (!module.bind(m_paths.backupModule)) {
        QFile::remove(staged);
        moduleFailure(QStringLiteral("restaurar o backup"), m_paths.backupModule);
        result.message =
            QStringLiteral("O módulo de backup não pôde ser carregado: %1").arg(m_paths.backupModule);
        return result;
    }
    const auto r = module.RestaurarBackup(m_window, m_paths.examsDir, m_paths.reportsDir);
    module.release();
    if (!r || *r < 0) {
        QFile::remove(staged);
        return refuse(
            QStringLiteral(
                "O módulo de backup não conseguiu restaurar os exames e laudos da mídia (arquivos "
                "danificados ou mídia ilegível; veja LogRestauracao.txt em %1). A base de dados não "
                "foi alterada.")
                .arg(m_paths.rootDir));
    }
    result.filesLeftAlone = *r;
    testPausePoint("restaurar-arquivos");

    status(QStringLiteral("Restaurando a base de dados..."));
    QString detail;
    const DatabaseSwap swap =
        swapInRestoredDatabase(m_dm, live, staged, m_paths.examsDir, m_paths.reportsDir, now(), &detail);
    if (!swap.ok)
        return refuse(
            QStringLiteral("A restauração da base de dados falhou; a base de dados atual foi mantida.\r\n") +
            detail);
    testPausePoint("restaurar-banco");
    result.safetyCopy = swap.safetyCopy;
    result.databaseBytes = copy.bytes;
    result.databaseSha256 = copy.sha256;

    // The state file comes back as it was at that backup; the one it replaces is kept beside it.
    // Only a state file the medium's list vouches for is taken (checked above, and again here
    // in case the medium changed since).
    const QString mediumState = QDir(root).filePath(medium::kStateFile);
    if (stateListed && manifest.verify(root, medium::kStateFile) == medium::Manifest::Check::Ok) {
        const QString kept = localState.path() + QStringLiteral(".antes-da-restauracao-") +
                             now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (localState.exists())
            QFile::copy(localState.path(), kept);
        (void)copyFileSafely(mediumState, localState.path());
    }

    result.ok = true;
    result.message =
        QStringLiteral("Restauração concluída com êxito\r\nA base de dados anterior foi guardada como %1.")
            .arg(result.safetyCopy);
    if (result.filesLeftAlone > 0)
        result.message +=
            QStringLiteral(
                "\r\n%1 arquivos da mídia não foram restaurados porque já existem nesta estação com "
                "outro conteúdo ou têm nomes fora do padrão (veja LogRestauracao.txt em %2).")
                .arg(result.filesLeftAlone)
                .arg(m_paths.rootDir);
    showMessage(result.message, kCaption, MsgButtons::Ok, MsgIcon::Information);
    status(QStringLiteral("Restauração finalizada!"));
    return result;
}

} // namespace lumetra
