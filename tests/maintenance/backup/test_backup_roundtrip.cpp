// The backup session against the reference backup module, a real database and real files:
// the round trip (back up, damage the workstation, restore, everything equal) and every way a
// backup or a restore must refuse without losing anything.
#include "BackupFixture.h"
#include "PausedProcess.h"

#include "IniFile.h"
#include "SaveRecovery.h"
#include "UBBackupDLL.h"
#include "backup/BackupState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

QString mediumFile(const BackupWorkstation& w, const QString& relative)
{
    return QDir(w.mediumDir).filePath(relative);
}

void flipByte(const QString& path, qint64 at)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(at);
    char c = 0;
    f.getChar(&c);
    f.seek(at);
    f.putChar(char(c ^ 0x01));
}

} // namespace

TEST(BackupRoundTrip, BackUpDamageRestoreGivesEverythingBack)
{
    BackupWorkstation w;
    w.populate();

    // First backup: all four exams (one has only d.txt) and both reports, labelled by code.
    RecordingMessageService m1;
    const BackupResult first = w.backup(m1);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.exams, 4);
    EXPECT_EQ(first.reports, 2);
    EXPECT_TRUE(first.skipped.isEmpty());
    for (int e : w.exams)
        EXPECT_EQ(w.backupLabel("EXAMES", e), "VK130001");
    for (int r : w.reports)
        EXPECT_EQ(w.backupLabel("LAUDOS", r), "VK130001");
    EXPECT_TRUE(m1.texts().last().contains("4 exames, 2 laudos")) << m1.texts().last().toStdString();
    EXPECT_TRUE(m1.texts().last().contains("pode remover a mídia"));
    medium::Manifest manifest;
    ASSERT_TRUE(manifest.load(w.mediumDir));
    EXPECT_EQ(manifest.verify(w.mediumDir, medium::kDatabaseFile), medium::Manifest::Check::Ok);
    EXPECT_EQ(first.databaseSha256, manifest.sha256(medium::kDatabaseFile));
    const QString onlyD = QStringLiteral("Exames/%1/%2").arg(w.patientOf[w.exams[3]]).arg(w.exams[3]);
    EXPECT_EQ(manifest.verify(w.mediumDir, onlyD + "d.txt"), medium::Manifest::Check::Ok);
    EXPECT_FALSE(manifest.contains(onlyD + "a.txt"));

    // Incremental: only the new exam goes; the medium keeps the earlier ones.
    w.addExam(w.patients[1]);
    RecordingMessageService m2;
    const BackupResult second = w.backup(m2);
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_EQ(second.exams, 1);
    EXPECT_EQ(second.reports, 0);
    ASSERT_TRUE(manifest.load(w.mediumDir));
    for (const auto& [relative, sum] : manifest.entries().asKeyValueRange())
        EXPECT_EQ(manifest.verify(w.mediumDir, relative), medium::Manifest::Check::Ok)
            << relative.toStdString();

    const Snapshot atBackup = w.snapshot();

    // The workstation is damaged after the backup: files lost, rows deleted, and a new exam
    // made whose files and code must survive the restore.
    QFile::remove(w.examFile(w.exams[0], 'd'));
    QFile::remove(w.examFile(w.exams[1], 'a'));
    QFile::remove(w.reportFile(w.reports[0]));
    TDLaudos(*w.dm).DeleteLaudosByCodigo(w.reports[1]);
    TDExames(*w.dm).DeleteExamesByCodigo(w.exams[2]);
    const int later = w.addExam(w.patients[0]);
    const QString laterFile = w.examFile(later, 'm');
    const QString laterSum = fileSha256(laterFile);
    const QMap<QString, qint64> beforeRestore = w.generators();

    RecordingMessageService m3;
    m3.defaultAnswer = MsgAnswer::Yes;
    m3.answers = {MsgAnswer::Ok};
    const RestoreResult restored = w.restore(m3);
    ASSERT_TRUE(restored.ok) << restored.message.toStdString();
    EXPECT_TRUE(m3.shown.first().text.contains("Backup na mídia: disco VK130001"));
    // Asked with what it takes away: the exam made after the backup.
    EXPECT_TRUE(m3.shown.first().text.contains("REMOVERÁ da base de dados 0 pacientes, 1 exames e 0 laudos"))
        << m3.shown.first().text.toStdString();
    // The live database and every restored file stay the owner's alone, as provisioned.
    const auto mode = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(w.databaseFile()), 0600);
    EXPECT_EQ(mode(w.examFile(w.exams[0], 'd')), 0600);
    EXPECT_EQ(mode(mediumFile(w, medium::kDatabaseFile)), 0600);

    const Snapshot after = w.snapshot();
    for (const auto& [file, sum] : atBackup.files.asKeyValueRange())
        EXPECT_EQ(after.files.value(file), sum) << file.toStdString();
    EXPECT_EQ(after.rows, atBackup.rows);
    for (const auto& [name, value] : beforeRestore.asKeyValueRange())
        EXPECT_GE(after.generators.value(name), value) << name.toStdString();
    EXPECT_EQ(fileSha256(laterFile), laterSum) << "a file made after the backup is kept";
    EXPECT_TRUE(QFileInfo(restored.safetyCopy).isFile());
    EXPECT_TRUE(restored.safetyCopy.contains(".antes-da-restauracao-"));

    // The next exam takes a code above the one whose files are still there.
    const int next = w.addExam(w.patients[0]);
    EXPECT_GT(next, later);
}

TEST(BackupRoundTrip, ItemsWithoutFilesAreKeptUnmarkedAndNamed)
{
    BackupWorkstation w;
    w.populate();
    for (char l : {'a', 'd', 'm'})
        QFile::remove(w.examFile(w.exams[1], l));

    RecordingMessageService m;
    const BackupResult r = w.backup(m);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.exams, 3);
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_EQ(r.skipped[0].codigo, w.exams[1]);
    EXPECT_EQ(w.count("EXAMES"), 4) << "nothing is deleted";
    EXPECT_EQ(w.backupLabel("EXAMES", w.exams[1]), "");
    EXPECT_EQ(w.backupLabel("EXAMES", w.exams[0]), "VK130001");
    const QString name = QStringLiteral("%1/%2").arg(w.patientOf[w.exams[1]]).arg(w.exams[1]);
    EXPECT_TRUE(readBytes(w.paths.rootDir + "/LogBackupExame.txt")
                    .contains(("Exame não encontrado: " + name).toLatin1()));
    EXPECT_TRUE(m.texts().last().contains(name));

    // A second run adds its own dated block; the first is kept.
    RecordingMessageService again;
    ASSERT_TRUE(w.backup(again).ok);
    EXPECT_EQ(readBytes(w.paths.rootDir + "/LogBackupExame.txt").count("=== Backup de"), 2);
}

TEST(BackupRoundTrip, MostFilesMissingOrNoDataDirectoryStopsBeforeAnything)
{
    for (const bool removeDir : {false, true}) {
        SCOPED_TRACE(removeDir ? "exams directory gone" : "most files gone");
        BackupWorkstation w;
        w.populate();
        if (removeDir) {
            QDir(w.paths.examsDir).removeRecursively();
        } else {
            for (int e : w.exams)
                for (char l : {'a', 'd', 'm'})
                    QFile::remove(w.examFile(e, l));
        }
        const Snapshot before = w.snapshot();
        RecordingMessageService m;
        const BackupResult r = w.backup(m);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(w.snapshot().rows, before.rows);
        EXPECT_FALSE(QFileInfo::exists(mediumFile(w, medium::kDatabaseFile)));
        EXPECT_FALSE(QFileInfo::exists(w.paths.rootDir + "/LogBackupExame.txt"));
        ASSERT_FALSE(m.shown.isEmpty());
        EXPECT_EQ(m.shown.last().icon, MsgIcon::Error);
        EXPECT_TRUE(m.shown.last().text.contains("nenhum backup foi feito"))
            << m.shown.last().text.toStdString();
    }
}

TEST(BackupRoundTrip, ModuleAnswersThatMarkNothing)
{
    struct Case
    {
        const char* module;
        const char* says;
    };
    const Case cases[] = {
        {"fake_backup_minus1.so", "não conseguiu copiar"},
        {"fake_backup_short.so", "devolveu 3 rótulos para 4 exames"},
        {"fake_backup_long.so", "até 10 caracteres"},
        {"nao_existe.so", "Backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        BackupWorkstation w;
        w.populate();
        w.paths.backupModule = QStringLiteral(FAKE_BACKUP_DIR "/") + QString::fromLatin1(c.module);
        const Snapshot before = w.snapshot();
        RecordingMessageService m;
        const BackupResult r = w.backup(m);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(w.snapshot().rows, before.rows) << "nothing marked";
        ASSERT_FALSE(m.shown.isEmpty()) << "never silent";
        EXPECT_TRUE(m.shown.last().text.contains(QString::fromUtf8(c.says)))
            << m.shown.last().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(mediumFile(w, medium::kDatabaseFile)));
    }
}

TEST(BackupRoundTrip, MediumWithoutRoomKeepsThePreviousCopy)
{
    BackupWorkstation w;
    w.populate();
    RecordingMessageService m1;
    ASSERT_TRUE(w.backup(m1).ok);
    const QString previous = fileSha256(mediumFile(w, medium::kDatabaseFile));
    w.addExam(w.patients[0]);
    const Snapshot before = w.snapshot();

    RecordingMessageService m2;
    m2.answers = {MsgAnswer::Cancel}; // "Insira um NOVO disco no drive e pressione OK."
    const BackupResult r =
        w.backup(m2, [](BackupSession& s) { s.freeBytes = [](const QString&) { return qint64(4096); }; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(m2.shown.first().text, "Insira um NOVO disco no drive e pressione OK.");
    EXPECT_TRUE(m2.shown.last().text.contains("não tem espaço suficiente"));
    EXPECT_EQ(w.snapshot().rows, before.rows);
    EXPECT_EQ(fileSha256(mediumFile(w, medium::kDatabaseFile)), previous);
}

TEST(BackupRoundTrip, MediumThatIsNoPlaceForABackupIsRefusedFirst)
{
    struct Case
    {
        const char* name;
        std::function<QString(BackupWorkstation&)> medium;
        const char* says;
    };
    const Case cases[] = {
        {"not mounted", [](BackupWorkstation& w) { return w.mediumDir + "/ausente"; }, "não foi encontrada"},
        {"relative (the letter fallback)", [](BackupWorkstation&) { return QStringLiteral("E:"); }, ""},
        {"inside the workstation", [](BackupWorkstation& w) { return w.paths.rootDir; }, "pastas da estação"},
        {"containing the workstation", [](BackupWorkstation& w) { return QFileInfo(w.ws).absolutePath(); },
         "pastas da estação"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupWorkstation w;
        w.populate();
        w.pointModule(c.medium(w));
        const Snapshot before = w.snapshot();
        RecordingMessageService m;
        EXPECT_FALSE(w.backup(m).ok);
        EXPECT_EQ(w.snapshot().rows, before.rows);
        ASSERT_EQ(m.shown.size(), 1);
        EXPECT_TRUE(m.shown[0].text.contains(QString::fromUtf8(c.says))) << m.shown[0].text.toStdString();
    }
}

TEST(BackupRoundTrip, ReadOnlyMediumIsRefusedFirst)
{
    BackupWorkstation w;
    w.populate();
    const QString ro = w.mediumDir + "/somente-leitura";
    QDir().mkpath(ro);
    bool mounted = false;
    if (::geteuid() == 0) {
        mounted = ::mount("tmpfs", QFile::encodeName(ro).constData(), "tmpfs", MS_RDONLY, "size=1m") == 0;
        if (!mounted)
            GTEST_SKIP() << "as root a read-only medium needs a read-only mount, which is not allowed here";
    } else {
        QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    w.pointModule(ro);
    const Snapshot before = w.snapshot();
    RecordingMessageService m;
    EXPECT_FALSE(w.backup(m).ok);
    if (mounted)
        ::umount(QFile::encodeName(ro).constData());
    EXPECT_EQ(w.snapshot().rows, before.rows);
    ASSERT_EQ(m.shown.size(), 1);
    EXPECT_TRUE(m.shown[0].text.contains("protegida contra gravação")) << m.shown[0].text.toStdString();
}

TEST(BackupRoundTrip, RestoresThatMustNotTouchTheWorkstation)
{
    struct Case
    {
        const char* name;
        std::function<void(BackupWorkstation&)> damage;
        QList<MsgAnswer> answers;
        const char* says;
    };
    const Case cases[] = {
        {"older medium, declined",
         [](BackupWorkstation& w) {
             IniFile(w.paths.rootDir + "/BackUp.ini").writeString("BACKUP", "UltBkp", "01/01/2099 00:00:00");
         },
         {MsgAnswer::Ok, MsgAnswer::No},
         "Restauração cancelada"},
        {"first confirmation cancelled",
         [](BackupWorkstation&) {},
         {MsgAnswer::Cancel},
         "Restauração cancelada"},
        {"corrupt database on the medium",
         [](BackupWorkstation& w) {
             const QString db = mediumFile(w, medium::kDatabaseFile);
             writeBytes(db, BackupWorkstation::randomText(100000));
             medium::Manifest manifest;
             manifest.load(w.mediumDir);
             manifest.set(medium::kDatabaseFile, fileSha256(db));
             manifest.save(w.mediumDir);
         },
         {MsgAnswer::Ok, MsgAnswer::Yes},
         "não pode ser aberta"},
        {"one flipped byte in the database",
         [](BackupWorkstation& w) { flipByte(mediumFile(w, medium::kDatabaseFile), 5000); },
         {},
         "danificad"},
        {"an exam file listed but missing from the medium",
         [](BackupWorkstation& w) {
             QFile::remove(mediumFile(
                 w, QStringLiteral("Exames/%1/%2d.txt").arg(w.patientOf[w.exams[1]]).arg(w.exams[1])));
         },
         {},
         "d.txt, que consta da lista de conferência SHA256SUMS, não está na mídia"},
        {"the state file a link to a system file",
         [](BackupWorkstation& w) {
             QFile::remove(mediumFile(w, medium::kStateFile));
             QFile::link(QStringLiteral("/etc/passwd"), mediumFile(w, medium::kStateFile));
         },
         {},
         "BackUp.ini da mídia não é um arquivo comum"},
        {"the state file edited after the backup",
         [](BackupWorkstation& w) {
             IniFile(mediumFile(w, medium::kStateFile)).writeString("BACKUP", "DiscoAtual", "77");
         },
         {},
         "BackUp.ini da mídia está danificado"},
        {"an exam file on the medium that the list does not name",
         [](BackupWorkstation& w) {
             writeBytes(mediumFile(w, QStringLiteral("Exames/%1/9999d.txt").arg(w.patientOf[w.exams[0]])),
                        "43.00 ");
         },
         {},
         "9999d.txt da mídia não consta da lista de conferência"},
        {"no list of sums on the medium",
         [](BackupWorkstation& w) { QFile::remove(mediumFile(w, medium::kManifestFile)); },
         {},
         "não tem a lista de conferência SHA256SUMS"},
        {"one flipped byte in an exam file",
         [](BackupWorkstation& w) {
             flipByte(
                 mediumFile(w,
                            QStringLiteral("Exames/%1/%2d.txt").arg(w.patientOf[w.exams[0]]).arg(w.exams[0])),
                 10);
         },
         {MsgAnswer::Ok, MsgAnswer::Yes},
         "danificad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupWorkstation w;
        w.populate();
        RecordingMessageService m1;
        ASSERT_TRUE(w.backup(m1).ok);
        // Lost locally after the backup: a restore that refuses must not bring it back either.
        QFile::remove(w.examFile(w.exams[0], 'a'));
        w.addExam(w.patients[1]);
        c.damage(w);
        const Snapshot before = w.snapshot();
        const QString live = fileSha256(w.databaseFile());

        RecordingMessageService m;
        m.answers = c.answers;
        const RestoreResult r = w.restore(m);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.says))) << r.message.toStdString();
        // The medium is checked before anything is asked; when the restore question comes, it
        // asks under a title of its own, with "Cancelar" as the default.
        for (const auto& shown : m.shown)
            if (shown.buttons == MsgButtons::OkCancel) {
                EXPECT_EQ(shown.caption, QStringLiteral("Restaurar backup"));
                EXPECT_EQ(shown.icon, MsgIcon::Question);
                EXPECT_EQ(safeDefault(shown.buttons), MsgAnswer::Cancel);
            }
        EXPECT_EQ(w.snapshot().rows, before.rows);
        EXPECT_EQ(w.dataFiles(), before.files);
        EXPECT_TRUE(
            QDir(w.paths.databaseDir).entryList({"*.antes-da-restauracao-*", "*.restaurando"}).isEmpty());
        EXPECT_TRUE(w.dm->isConnected());
        (void)live;
    }
}

TEST(BackupRoundTrip, OlderMediumRestoredWhenConfirmedTwice)
{
    BackupWorkstation w;
    w.populate();
    RecordingMessageService m1;
    ASSERT_TRUE(w.backup(m1).ok);
    IniFile(w.paths.rootDir + "/BackUp.ini").writeString("BACKUP", "UltBkp", "01/01/2099 00:00:00");
    RecordingMessageService m;
    m.answers = {MsgAnswer::Ok, MsgAnswer::Yes};
    const RestoreResult r = w.restore(m);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(m.shown[1].text.contains("mais antigo")) << m.shown[1].text.toStdString();
}

TEST(BackupRoundTrip, ServerDatabaseIsTakenWithGbakAndNeverRestoredHere)
{
    if (serverInfo().base.isEmpty()) {
        LUMETRA_REQUIRE_SERVER(serverInfo());
    }
    BackupWorkstation w(Backend::Server);
    w.populate();
    RecordingMessageService m;
    const BackupResult r = w.backup(m);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    medium::Manifest manifest;
    ASSERT_TRUE(manifest.load(w.mediumDir));
    EXPECT_EQ(manifest.verify(w.mediumDir, medium::kServerDatabaseFile), medium::Manifest::Check::Ok);
    EXPECT_GT(r.databaseBytes, 0);
    EXPECT_EQ(w.backupLabel("EXAMES", w.exams[0]), "VK130001");

    const Snapshot before = w.snapshot();
    RecordingMessageService m2;
    m2.defaultAnswer = MsgAnswer::Yes;
    const RestoreResult restored = w.restore(m2);
    EXPECT_FALSE(restored.ok);
    EXPECT_TRUE(restored.message.contains("servidor")) << restored.message.toStdString();
    ASSERT_EQ(m2.shown.size(), 1) << "refused before any question";
    EXPECT_EQ(w.snapshot().rows, before.rows);
}

TEST(BackupRoundTrip, DiscLabels)
{
    const QList<QPair<int, QString>> cases = {
        {7, "VK130007"}, {0, "VK130000"}, {9999, "VK139999"}, {10000, "VK139999"}, {-3, "VK130000"}};
    for (const auto& [n, label] : cases)
        EXPECT_EQ(RotuloDisco(n), label) << n;
}

TEST(BackupRoundTrip, CommandLineBackupAndRestorePrintTheRun)
{
    BackupWorkstation w;
    w.populate();
    for (char l : {'a', 'd', 'm'})
        QFile::remove(w.examFile(w.exams[1], l));
    const QString ini = w.ws + "/VK1200.ini";
    writeSettings(w, ini);
    w.dm->PDesconectionDataBase(); // the tool opens the database itself
    auto run = [&](const QStringList& args, QJsonObject* json) {
        QProcess p;
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), args);
        p.waitForFinished(120000);
        *json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        return p.exitCode();
    };
    QJsonObject out;
    ASSERT_EQ(run({"backup", "--to", w.mediumDir, "--ini", ini}, &out), 0);
    EXPECT_EQ(out["exams"].toInt(), 3);
    EXPECT_EQ(out["reports"].toInt(), 2);
    ASSERT_EQ(out["skipped"].toArray().size(), 1);
    EXPECT_EQ(out["skipped"].toArray()[0].toObject()["codigo"].toInt(), w.exams[1]);
    EXPECT_EQ(out["database"].toObject()["sha256"].toString(),
              fileSha256(mediumFile(w, medium::kDatabaseFile)));

    EXPECT_EQ(run({"restore", "--from", w.mediumDir, "--ini", ini}, &out), 1)
        << "without --yes nothing is restored";
    EXPECT_TRUE(QDir(w.paths.databaseDir).entryList({"*.antes-da-restauracao-*"}).isEmpty());
    ASSERT_EQ(run({"restore", "--from", w.mediumDir, "--yes", "--ini", ini}, &out), 0);
    EXPECT_TRUE(QFileInfo(out["safetyCopy"].toString()).isFile());
    EXPECT_EQ(run({"backup", "--to", w.mediumDir + "/nao-montada", "--ini", ini}, &out), 1);
}

TEST(BackupRoundTrip, RestoreKeepsDifferingLocalFilesAndRefusesLinksAndStrangeNames)
{
    BackupWorkstation w;
    w.populate();
    RecordingMessageService m1;
    ASSERT_TRUE(w.backup(m1).ok);

    // A local file that differs from the backup's copy stays as it is.
    const QString changed = w.examFile(w.exams[0], 'm');
    writeBytes(changed, "conteúdo local");
    const QString changedSum = fileSha256(changed);
    // A link on the medium, and a name outside the layout, are not restored.
    const QString patientDir = mediumFile(w, QStringLiteral("Exames/%1").arg(w.patientOf[w.exams[0]]));
    ASSERT_TRUE(QFile::link("/etc/hostname", patientDir + "/999a.txt"));
    writeBytes(mediumFile(w, "Laudos/1/leia-me.sh"), "echo");
    QFile::remove(w.examFile(w.exams[1], 'd'));

    RecordingMessageService m;
    m.defaultAnswer = MsgAnswer::Yes;
    m.answers = {MsgAnswer::Ok};
    const RestoreResult r = w.restore(m);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.filesLeftAlone, 3);
    EXPECT_EQ(fileSha256(changed), changedSum);
    EXPECT_TRUE(QFileInfo(w.examFile(w.exams[1], 'd')).isFile()) << "a lost file comes back";
    EXPECT_FALSE(QFileInfo::exists(
        QStringLiteral("%1/%2/999a.txt").arg(w.paths.examsDir).arg(w.patientOf[w.exams[0]])));
    EXPECT_FALSE(QFileInfo::exists(w.paths.reportsDir + "/1/leia-me.sh"));
    const QByteArray log = readBytes(w.paths.rootDir + "/LogRestauracao.txt");
    EXPECT_TRUE(log.contains(QFile::encodeName(changed))) << log.toStdString();
    EXPECT_TRUE(log.contains("999a.txt"));
}

TEST(BackupRoundTrip, NewDiscProcedureByMediumType)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* tool;         ///< BACKUP/FERRAMENTAMIDIA
        QList<MsgAnswer> answers; ///< after "Insira um NOVO disco" (OK)
        bool ok;
        QStringList started; ///< program and arguments, no shell between
        bool labelWritten;
    };
    const Case cases[] = {
        {"ZIP, format asked: the system formats", "ZIP", "", {MsgAnswer::Yes, MsgAnswer::Ok}, true, {}, true},
        {"CDR, tool started without a shell",
         "CDR",
         "/usr/bin/mkudffs --label \"Disco A\" /dev/sr0",
         {MsgAnswer::Yes, MsgAnswer::Yes},
         true,
         {"/usr/bin/mkudffs", "--label", "Disco A", "/dev/sr0"},
         true},
        {"CDR, not continued",
         "CDR",
         "/usr/bin/mkudffs /dev/sr0",
         {MsgAnswer::Yes, MsgAnswer::No},
         false,
         {"/usr/bin/mkudffs", "/dev/sr0"},
         false},
        {"CDR, the state file's DirectCD is never run",
         "CDR",
         "",
         {MsgAnswer::Yes, MsgAnswer::Ok},
         true,
         {},
         true},
        {"any other type: no preparation", "DIR", "", {}, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupWorkstation w;
        w.populate();
        IniFile state(w.paths.rootDir + "/BackUp.ini");
        state.writeString("BACKUP", "TipoBkp", c.type);
        state.writeString("BACKUP", "DirectCD", "/bin/sh -c 'touch /tmp/lumetra-nao-deve-rodar'");
        w.paths.mediumTool = QString::fromUtf8(c.tool);
        QStringList started;
        RecordingMessageService m;
        m.answers = QList<MsgAnswer>{MsgAnswer::Ok} + c.answers;
        int looks = 0;
        const BackupResult r = w.backup(m, [&](BackupSession& s) {
            s.freeBytes = [&](const QString&) { return ++looks == 1 ? qint64(1024) : qint64(1) << 40; };
            s.startProgram = [&](const QString& program, const QStringList& arguments) {
                started = QStringList{program} + arguments;
                return true;
            };
            s.waitForMediumTool = [] {};
        });
        EXPECT_EQ(r.ok, c.ok) << r.message.toStdString();
        EXPECT_EQ(started, c.started);
        EXPECT_FALSE(QFileInfo::exists("/tmp/lumetra-nao-deve-rodar"));
        EXPECT_EQ(QFileInfo::exists(mediumFile(w, medium::kLabelFile)) &&
                      readBytes(mediumFile(w, medium::kLabelFile)) == "VK130002",
                  c.labelWritten || c.ok);
        if (c.ok) {
            EXPECT_EQ(state.readInteger("BACKUP", "DiscoAtual", 0), 2);
            EXPECT_EQ(w.backupLabel("EXAMES", w.exams[0]), "VK130002");
        } else {
            EXPECT_EQ(w.backupLabel("EXAMES", w.exams[0]), "");
        }
    }
}

TEST(BackupMediumFiles, AFullMediumKeepsThePreviousCopyAndNoTemporary)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small medium needs a tmpfs mount (root)";
    QTemporaryDir dir;
    const QString mediumRoot = dir.filePath("midia");
    QDir().mkpath(mediumRoot);
    if (::mount("tmpfs", QFile::encodeName(mediumRoot).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "tmpfs mounts are not allowed here";
    const QString target = mediumRoot + "/DATABASE.GDB";
    writeBytes(target, BackupWorkstation::randomText(200 * 1024));
    const QString before = fileSha256(target);
    const QString source = dir.filePath("DATABASE.GDB");
    writeBytes(source, BackupWorkstation::randomText(3 * 1024 * 1024));

    const SafeCopy copy = copyFileSafely(source, target);
    const QStringList left = QDir(mediumRoot).entryList(QDir::Files | QDir::Hidden);
    const QString after = fileSha256(target);
    ::umount(QFile::encodeName(mediumRoot).constData());
    EXPECT_FALSE(copy.ok);
    EXPECT_TRUE(copy.error.contains("Não foi possível gravar")) << copy.error.toStdString();
    EXPECT_EQ(after, before);
    EXPECT_EQ(left, QStringList{"DATABASE.GDB"}) << left.join(", ").toStdString();
}

TEST(BackupMediumFiles, TheReferenceModuleRefusesNamesOutsideTheLayout)
{
    BackupWorkstation w;
    UBBackupDLL module;
    ASSERT_TRUE(module.bind(stagedBackupModule()));
    for (const char* name : {"../../etc/1a.txt", "1/2x.txt", "01/2a.txt", "/etc/passwd", "1/../2d.txt"}) {
        SCOPED_TRACE(name);
        ModuleStream exams, examLabels, reports, reportLabels;
        exams.writeLines({QString::fromLatin1(name)});
        exams.rewind();
        EXPECT_EQ(module.CriarBackup(nullptr, exams, examLabels, reports, reportLabels, w.paths.examsDir,
                                     w.paths.reportsDir),
                  -1);
        EXPECT_TRUE(examLabels.isEmpty());
    }
    EXPECT_TRUE(QDir(w.mediumDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(BackupRoundTrip, ARestoreKilledAtEachPointLeavesAWorkingDatabase)
{
    struct Case
    {
        const char* point;
        bool restored; ///< the database in place afterwards is the medium's
    };
    const Case cases[] = {
        {"restaurar-verificado", false}, {"restaurar-arquivos", false}, {"restaurar-banco", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        BackupWorkstation w;
        w.populate();
        RecordingMessageService m1;
        ASSERT_TRUE(w.backup(m1).ok);
        const QStringList atBackup = w.snapshot().rows;
        w.addExam(w.patients[0]); // made after the backup: the restore takes its row away
        const QStringList beforeRestore = w.snapshot().rows;
        const QString ini = w.ws + "/VK1200.ini";
        writeSettings(w, ini);
        w.dm->PDesconectionDataBase();

        QProcess p;
        QByteArray err;
        ASSERT_TRUE(startPausedAt(p, QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                                  {QStringLiteral("restore"), QStringLiteral("--from"), w.mediumDir,
                                   QStringLiteral("--yes"), QStringLiteral("--ini"), ini},
                                  c.point, &err))
            << err.toStdString();
        killNow(p);

        // The next program opens the database in place, whichever it is, and nothing was lost
        // that the restore had not said it would take; the copy it was trying is gone.
        QProcess next;
        next.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                   {QStringLiteral("patients"), QStringLiteral("list"), QStringLiteral("--ini"), ini});
        ASSERT_TRUE(next.waitForFinished(60000));
        EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
        EXPECT_TRUE(QDir(w.paths.databaseDir).entryList({"*.restaurando"}).isEmpty());
        ASSERT_TRUE(w.dm->PSetDataBaseName(w.databaseFile())) << w.dm->openFailure().toStdString();
        EXPECT_EQ(w.snapshot().rows, c.restored ? atBackup : beforeRestore);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(w.databaseFile()).constData(), &st), 0);
        EXPECT_EQ(int(st.st_mode & 0777), 0600);
    }
}

TEST(BackupRoundTrip, ASaveCutShortIsFinishedBeforeTheBackupCopiesIt)
{
    BackupWorkstation w;
    w.populate();
    // Killed after its commit, before its files moved in: they lie in this workstation's
    // staging folder of a process that has ended.
    const int code = w.addExam(w.patients[0]);
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ended.waitForStarted();
    const qint64 endedPid = ended.processId();
    ended.waitForFinished();
    const QString staging = QDir(w.paths.examsDir)
                                .filePath(QStringLiteral(".gravando-%1-%2-abcdef/%3")
                                              .arg(stagingWorkstation())
                                              .arg(endedPid)
                                              .arg(w.patientOf[code]));
    ASSERT_TRUE(QDir().mkpath(staging));
    QMap<char, QString> sums;
    for (char l : {'a', 'd', 'm'}) {
        sums[l] = fileSha256(w.examFile(code, l));
        ASSERT_TRUE(
            QFile::rename(w.examFile(code, l), QStringLiteral("%1/%2%3.txt").arg(staging).arg(code).arg(l)));
    }

    RecordingMessageService m;
    const BackupResult r = w.backup(m);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(m.texts().join(u'|').contains(
        QStringLiteral("exame %1 do paciente %2: a gravação foi concluída agora")
            .arg(code)
            .arg(w.patientOf[code])))
        << m.texts().join(u'|').toStdString();
    EXPECT_TRUE(r.skipped.isEmpty()) << "the exam's files were found where they belong";
    EXPECT_EQ(w.backupLabel("EXAMES", code), "VK130001");
    medium::Manifest manifest;
    ASSERT_TRUE(manifest.load(w.mediumDir));
    for (char l : {'a', 'd', 'm'})
        EXPECT_EQ(
            manifest.sha256(QStringLiteral("Exames/%1/%2%3.txt").arg(w.patientOf[code]).arg(code).arg(l)),
            sums[l]);
    EXPECT_TRUE(QDir(w.paths.examsDir).entryList({".gravando-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}
