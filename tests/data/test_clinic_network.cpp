// Several workstations on one server and one shared folder, as a clinic runs them: saves of
// both eyes for one patient at the same moment, new patients, reports and searches while
// another workstation backs the clinic up; the shared folder's marker; the patient's total
// under two interleaved transactions; a missing exam file named with its workstation.
#include "ClinicBackupLock.h"
#include "ClinicNetworkFixture.h"
#include "ClinicRole.h"
#include "ClinicShare.h"
#include "SaveRetry.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UnitOfWork.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

QByteArray sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

QMap<QString, QByteArray> manifest(const QString& medium)
{
    QMap<QString, QByteArray> out;
    QFile f(medium + QStringLiteral("/SHA256SUMS"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.size() > 66)
            out.insert(QString::fromUtf8(line.mid(66)).trimmed(), line.left(64));
    return out;
}

// Words of the engine that must never reach what a user reads.
bool soundsLikeEngine(const QString& text)
{
    static const QRegularExpression raw(
        QStringLiteral("deadlock|update conflicts|lock conflict|Dynamic SQL|SQLSTATE|concurrent transaction"),
        QRegularExpression::CaseInsensitiveOption);
    return raw.match(text).hasMatch();
}

/// The user-facing part of a command's standard error (the log lines carry a category).
QString userText(const QByteArray& err)
{
    QStringList lines;
    for (const QString& l : QString::fromUtf8(err).split(u'\n'))
        if (l.startsWith(QLatin1String("lumetra-cli ")) || l.startsWith(QLatin1Char('[')))
            lines << l;
    return lines.join(u'\n');
}

class ClinicNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ServerInfo info = serverInfo();
        LUMETRA_REQUIRE_SERVER(info);
        clinic = std::make_unique<ClinicNetwork>();
        ASSERT_EQ(clinic->initResult.status, 0) << clinic->initResult.err.toStdString();
    }
    std::unique_ptr<ClinicNetwork> clinic;
};

TEST_F(ClinicNetworkTest, FourWorkstationsSaveTogetherWhileAFifthBacksUp)
{
    for (const char* name : {"A", "B", "C", "D"})
        ASSERT_TRUE(clinic->addStation(QString::fromLatin1(name))) << clinic->lastError.toStdString();
    ASSERT_TRUE(clinic->addStation(QStringLiteral("E"), true)) << clinic->lastError.toStdString();
    const auto& ws = clinic->stations;
    const CliResult doctor = clinic->run(ws[0], {QStringLiteral("doctors"), QStringLiteral("add"),
                                                 QStringLiteral("--name"), QStringLiteral("Dra. Ana")});
    ASSERT_EQ(doctor.status, 0) << doctor.err.toStdString();
    const CliResult patient =
        clinic->run(ws[1], {QStringLiteral("patients"), QStringLiteral("add"), QStringLiteral("--name"),
                            QStringLiteral("Maria das Dores")});
    ASSERT_EQ(patient.status, 0) << patient.err.toStdString();
    const QString doctorCode = QString::number(doctor.json().value(QStringLiteral("code")).toInt());
    const QString patientCode = QString::number(patient.json().value(QStringLiteral("code")).toInt());
    const QString model = QStringLiteral(LUMETRA_STAGE_DIR "/Modulos/OlhoModelo.ini");
    const QStringList exam = {QStringLiteral("exam"),
                              QStringLiteral("--patient"),
                              patientCode,
                              QStringLiteral("--doctor"),
                              doctorCode,
                              QStringLiteral("--model"),
                              model};
    const QString medium = clinic->tempPath(QStringLiteral("midia"));
    QDir().mkpath(medium);

    // Round after round the four start at the same moment; the fifth backs up meanwhile.
    QList<CliResult> saves, others;
    CliResult backup;
    QPair<QString, int> reportOf; // "OD,OS" codes of a two-eye save, and its workstation
    for (int round = 0; round < 3; ++round) {
        QList<QProcess*> running;
        for (int k = 0; k < 4; ++k)
            running << clinic->start(ws[k], exam);
        QList<QProcess*> side = {
            clinic->start(ws[round % 4],
                          {QStringLiteral("patients"), QStringLiteral("add"), QStringLiteral("--name"),
                           QStringLiteral("Paciente %1").arg(round)}),
            clinic->start(ws[(round + 1) % 4],
                          {QStringLiteral("search"), QStringLiteral("--mode"), QStringLiteral("0"),
                           QStringLiteral("--text"), QStringLiteral("Maria")})};
        QProcess* backingUp =
            round == 1 ? clinic->start(ws[4], {QStringLiteral("backup"), QStringLiteral("--to"), medium})
                       : nullptr;
        // A report of both eyes saved by one workstation, printed on another while they save.
        if (!reportOf.first.isEmpty())
            side << clinic->start(ws[(reportOf.second + 2) % 4],
                                  {QStringLiteral("report"), QStringLiteral("pdf"), QStringLiteral("--od"),
                                   reportOf.first.section(u',', 0, 0), QStringLiteral("--os"),
                                   reportOf.first.section(u',', 1, 1), QStringLiteral("--frases"),
                                   QStringLiteral("primeira"), QStringLiteral("--out"),
                                   clinic->tempPath(QStringLiteral("laudo%1.pdf").arg(round))});
        for (int k = 0; k < running.size(); ++k) {
            saves << finish(running[k]);
            const QJsonArray done = saves.last().json().value(QStringLiteral("exams")).toArray();
            if (reportOf.first.isEmpty() && saves.last().status == 0 && done.size() == 2)
                reportOf = {QStringLiteral("%1,%2")
                                .arg(done[0].toObject().value(QStringLiteral("code")).toInt())
                                .arg(done[1].toObject().value(QStringLiteral("code")).toInt()),
                            k};
        }
        for (QProcess* p : side)
            others << finish(p);
        if (backingUp)
            backup = finish(backingUp);
    }

    int stored = 0;
    for (const CliResult& r : saves) {
        const QJsonObject j = r.json();
        if (r.status == 0) {
            EXPECT_TRUE(j.value(QStringLiteral("ok")).toBool());
            stored += j.value(QStringLiteral("exams")).toArray().size();
            continue;
        }
        // A failure says why in plain words, and names what it stored before failing.
        const QString said = userText(r.err) + j.value(QStringLiteral("error")).toString();
        EXPECT_FALSE(said.trimmed().isEmpty()) << r.err.toStdString();
        EXPECT_FALSE(soundsLikeEngine(said)) << said.toStdString();
        stored += j.value(QStringLiteral("exams")).toArray().size();
    }
    for (const CliResult& r : others)
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(clinic->tempPath(QStringLiteral("laudo2.pdf"))).size() > 0);
    EXPECT_GT(stored, 0);

    // Every exam a command said it stored has its row and its three files; no file without a
    // row; no staging folder left; the patient's total is the count of its exams.
    auto admin = clinic->adminModule();
    ASSERT_TRUE(admin->isConnected());
    const QList<QVariantMap> rows = admin->selectRecords(
        QStringLiteral("SELECT CODIGO, CODPACIENTE, ESTACAO FROM EXAMES ORDER BY CODIGO"), {});
    EXPECT_EQ(int(rows.size()), stored);
    QSet<QString> expectedFiles;
    for (const QVariantMap& row : rows) {
        EXPECT_FALSE(row.value(QStringLiteral("ESTACAO")).toString().isEmpty());
        for (const char* s : {"d.txt", "m.txt", "a.txt"})
            expectedFiles << QStringLiteral("%1/Exames/%2/%3%4")
                                 .arg(clinic->share)
                                 .arg(row.value(QStringLiteral("CODPACIENTE")).toInt())
                                 .arg(row.value(QStringLiteral("CODIGO")).toInt())
                                 .arg(QLatin1String(s));
    }
    QSet<QString> found;
    QDirIterator it(clinic->share + QStringLiteral("/Exames"),
                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_FALSE(it.fileName().startsWith(u'.')) << "left behind: " << path.toStdString();
        if (it.fileInfo().isFile())
            found << path;
    }
    EXPECT_EQ(found, expectedFiles);
    for (const QVariantMap& p :
         admin->selectRecords(QStringLiteral("SELECT P.CODIGO, P.TOTALEXAMES, (SELECT COUNT(*) FROM EXAMES E "
                                             "WHERE E.CODPACIENTE = P.CODIGO) AS N "
                                             "FROM PACIENTES P"),
                              {}))
        EXPECT_EQ(p.value(QStringLiteral("TOTALEXAMES")).toInt(), p.value(QStringLiteral("N")).toInt())
            << "patient " << p.value(QStringLiteral("CODIGO")).toInt();

    // The backup holds every file it marked, each with its hash, and the server's database.
    ASSERT_EQ(backup.status, 0) << backup.err.toStdString();
    const QMap<QString, QByteArray> sums = manifest(medium);
    EXPECT_TRUE(sums.contains(QStringLiteral("Banco de Dados/DATABASE.FBK")));
    const QList<QVariantMap> marked =
        admin->selectRecords(QStringLiteral("SELECT CODIGO, CODPACIENTE FROM EXAMES WHERE BACKUP <> ''"), {});
    EXPECT_EQ(marked.size(), backup.json().value(QStringLiteral("exams")).toInt());
    for (const QVariantMap& row : marked)
        for (const char* s : {"d.txt", "m.txt", "a.txt"}) {
            const QString rel = QStringLiteral("Exames/%1/%2%3")
                                    .arg(row.value(QStringLiteral("CODPACIENTE")).toInt())
                                    .arg(row.value(QStringLiteral("CODIGO")).toInt())
                                    .arg(QLatin1String(s));
            ASSERT_TRUE(sums.contains(rel)) << rel.toStdString();
            EXPECT_EQ(sums.value(rel), sha256(medium + u'/' + rel)) << rel.toStdString();
            EXPECT_EQ(sums.value(rel), sha256(clinic->share + u'/' + rel)) << rel.toStdString();
        }
    // The backup state is the clinic's, in the shared folder; the lock is gone.
    EXPECT_FALSE(QFile::exists(clinic->share + u'/' + ClinicBackupLock::fileName()));

    // An exam saved on one workstation is shown on another: its mini map and keratometry from
    // the shared folder, on a workstation that did not take it.
    const QVariantMap last = rows.last();
    const QString prefix = QStringLiteral("%1/Exames/%2/%3")
                               .arg(clinic->share)
                               .arg(last.value(QStringLiteral("CODPACIENTE")).toInt())
                               .arg(last.value(QStringLiteral("CODIGO")).toInt());
    const auto other = std::find_if(ws.begin(), ws.end() - 1, [&](const ClinicNetwork::Workstation& w) {
        return w.name != last.value(QStringLiteral("ESTACAO")).toString();
    });
    const CliResult k =
        clinic->run(*other, {QStringLiteral("keratometry"), QStringLiteral("--prefix"), prefix});
    EXPECT_EQ(k.status, 0) << k.err.toStdString();
    const CliResult mm =
        clinic->run(*other, {QStringLiteral("minimap"), QStringLiteral("--prefix"), prefix,
                             QStringLiteral("--out"), clinic->tempPath(QStringLiteral("mini.bmp"))});
    EXPECT_EQ(mm.status, 0) << mm.err.toStdString();
}

// The program itself on a clinic workstation: with its share it starts without a word; with the
// share not mounted it stops at the start-up with the one message that says so.
TEST_F(ClinicNetworkTest, TheProgramStopsAtStartupWithoutItsShare)
{
    ASSERT_TRUE(clinic->addStation(QStringLiteral("A"))) << clinic->lastError.toStdString();
    const auto& w = clinic->stations[0];
    QFile::copy(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so"), w.dir + QStringLiteral("/ViruZere.so"));
    const auto startProgram = [&](QProcess& p) {
        QProcessEnvironment env = ClinicNetwork::stationEnv();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LUMETRA_TEST_MARKER"), QStringLiteral("1"));
        env.insert(QStringLiteral("LUMETRA_CONSOLE_MESSAGES"), QStringLiteral("1"));
        env.insert(QStringLiteral("LUMETRA_WORKSTATION_DIR"), w.dir);
        env.insert(QStringLiteral("LUMETRA_INSTANCE_KEY"),
                   QStringLiteral("lumetra-test-") + QUuid::createUuid().toString(QUuid::Id128));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), w.dir + QStringLiteral("/config"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra"), {});
    };
    // Until the start-up has run (the model code written) and a moment for its messages.
    const auto messagesOf = [&](QProcess& p) {
        QString err;
        for (int i = 0; i < 100; ++i) {
            p.waitForReadyRead(100);
            err += QString::fromUtf8(p.readAllStandardError());
            QFile ini(w.ini);
            if (ini.open(QIODevice::ReadOnly) && ini.readAll().contains("TIPO=1") && i > 15)
                break;
        }
        p.terminate();
        p.waitForFinished(20000);
        return err + QString::fromUtf8(p.readAllStandardError());
    };
    {
        QProcess p;
        startProgram(p);
        const QString err = messagesOf(p);
        EXPECT_FALSE(err.contains(u'[')) << "no message: " << err.toStdString();
    }
    // An automatic backup due at every start (mode 2, limit 0) must not add a second message.
    {
        QFile ini(w.ini);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        QByteArray text = ini.readAll();
        ini.close();
        const qsizetype at = text.indexOf("[BACKUP]");
        ASSERT_GE(at, 0);
        text.replace(text.indexOf("AUTO=0", at), 6, "AUTO=2");
        text.replace(text.indexOf("AUTO_OP2=20", at), 11, "AUTO_OP2=0");
        ASSERT_TRUE(writeBytes(w.ini, text));
    }
    QDir(clinic->share).rename(clinic->share, clinic->share + QStringLiteral(".desmontada"));
    QDir().mkpath(clinic->share); // the empty mount point
    QProcess p;
    startProgram(p);
    const QString err = messagesOf(p);
    QDir(clinic->share).removeRecursively();
    QDir().rename(clinic->share + QStringLiteral(".desmontada"), clinic->share);
    EXPECT_EQ(err.count(QStringLiteral("\n[")) + (err.startsWith(u'[') ? 1 : 0), 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("[Erro] A pasta da clínica %1 não está disponível").arg(clinic->share)))
        << err.toStdString();
}

// The clinic's user reaches the clinic's objects, those an upgrade adds included once the role is
// granted again (twice is harmless), and nothing of the administrator's.
TEST_F(ClinicNetworkTest, TheWorkstationsUserHasTheRolesRightsOnly)
{
    ASSERT_TRUE(clinic->addStation(QStringLiteral("A"))) << clinic->lastError.toStdString();
    const auto& w = clinic->stations[0];
    const ConnectionSettings mine = loadConnectionSettings(w.dir + QStringLiteral("/Conexao.ini"));
    EXPECT_EQ(mine.userName, w.user);
    EXPECT_EQ(mine.role, kClinicRole);
    EXPECT_EQ(QFile::permissions(w.dir + QStringLiteral("/Conexao.ini")) & 0x0077, 0) << "readable by others";
    const ServerInfo info = serverInfo();
    {
        fb::Connection admin;
        admin.attach(clinic->databaseName, fb::AttachParams{QStringLiteral("SYSDBA"), info.password});
        fb::Transaction t(admin);
        t.start();
        fb::executeImmediate(t, QStringLiteral("CREATE TABLE NOVA_TABELA (X INTEGER)"));
        t.commit();
        grantClinicRole(admin);
        grantClinicRole(admin);
    }
    fb::Connection station;
    station.attach(clinic->databaseName, fb::AttachParams{mine.userName, mine.password1, mine.role});
    fb::Transaction t(station);
    t.start();
    fb::executeImmediate(t, QStringLiteral("INSERT INTO NOVA_TABELA (X) VALUES (1)"));
    fb::executeImmediate(
        t, QStringLiteral("INSERT INTO BANCO (IDENTIDADE, CRIADOEM) VALUES ('x', CURRENT_TIMESTAMP)"));
    t.rollback();
    t.start();
    try {
        fb::executeImmediate(t, QStringLiteral("DROP TABLE NOVA_TABELA"));
        ADD_FAILURE() << "the clinic's user dropped a table";
    } catch (const fb::DbError&) {
    }
    t.rollback();
    // User management takes effect at the commit, where it is refused.
    t.start();
    try {
        fb::executeImmediate(t, QStringLiteral("CREATE USER INTRUSO PASSWORD 'abcdefgh'"));
        t.commit();
        ADD_FAILURE() << "the clinic's user made a user";
    } catch (const fb::DbError&) {
        if (t.isActive())
            t.rollback();
    }
}

TEST_F(ClinicNetworkTest, ASecondBackupIsToldWhoIsBackingUp)
{
    ASSERT_TRUE(clinic->addStation(QStringLiteral("E"), true)) << clinic->lastError.toStdString();
    ClinicBackupLock held;
    ASSERT_TRUE(held.acquire(clinic->share, QStringLiteral("SALA-3")));
    const QString medium = clinic->tempPath(QStringLiteral("midia"));
    QDir().mkpath(medium);
    const CliResult r =
        clinic->run(clinic->stations[0], {QStringLiteral("backup"), QStringLiteral("--to"), medium});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("A estação SALA-3 está fazendo o backup da clínica")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(medium + QStringLiteral("/SHA256SUMS")));
    held.release();
    // A lock this workstation left behind when its backup was killed is taken over.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 ended = gone.processId();
    gone.waitForFinished();
    writeBytes(clinic->share + u'/' + ClinicBackupLock::fileName(),
               QStringLiteral("ESTACAO=E\nMAQUINA=%1\nPROCESSO=%2\nINICIO=2027-01-03T08:00:00\n")
                   .arg(QSysInfo::machineHostName())
                   .arg(ended)
                   .toUtf8());
    const CliResult again =
        clinic->run(clinic->stations[0], {QStringLiteral("backup"), QStringLiteral("--to"), medium});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    // A restore stays the server administrator's work, and the message says how.
    const CliResult restore =
        clinic->run(clinic->stations[0],
                    {QStringLiteral("restore"), QStringLiteral("--from"), medium, QStringLiteral("--yes")});
    EXPECT_NE(restore.status, 0);
    EXPECT_TRUE(restore.err.contains("gbak -c -user SYSDBA")) << restore.err.toStdString();
}

// A wrong, empty (unmounted) or misplaced shared folder stops the workstation with its own
// message before anything is written; the right one lets it work.
TEST_F(ClinicNetworkTest, AWorkstationStopsOnAFolderThatIsNotItsClinics)
{
    ASSERT_TRUE(clinic->addStation(QStringLiteral("A"))) << clinic->lastError.toStdString();
    const auto& w = clinic->stations[0];
    const QStringList list = {QStringLiteral("patients"), QStringLiteral("list")};
    ASSERT_EQ(clinic->run(w, list).status, 0);

    const QString connection = w.dir + QStringLiteral("/Conexao.ini");
    QFile f(connection);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    const QString empty = clinic->tempPath(QStringLiteral("ponto-de-montagem"));
    QDir().mkpath(empty);
    const QString other = clinic->tempPath(QStringLiteral("outra-clinica"));
    QDir().mkpath(other + QStringLiteral("/Exames"));
    writeBytes(other + u'/' + kShareMarkerName, "00000000-0000-0000-0000-000000000000\n");

    struct Case
    {
        const char* what;
        QString folder;
        const char* message;
    };
    const Case cases[] = {
        {"unmounted share", empty, "o compartilhamento de rede não está montado"},
        {"missing mount point", clinic->tempPath(QStringLiteral("nada")),
         "o compartilhamento de rede não está montado"},
        {"another clinic's folder", other, "não é a pasta da clínica deste banco de dados"},
    };
    for (const Case& c : cases) {
        QByteArray changed = original;
        changed.replace(QByteArray("PASTACLINICA=") + clinic->share.toUtf8(),
                        QByteArray("PASTACLINICA=") + c.folder.toUtf8());
        ASSERT_TRUE(writeBytes(connection, changed));
        const CliResult r = clinic->run(w, list);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
    }
    ASSERT_TRUE(writeBytes(connection, original));
    // The exams directory outside the shared folder: told with the key named.
    QFile ini(w.ini);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray settings = ini.readAll();
    ini.close();
    settings.replace(QByteArray("EXAMES=") + clinic->share.toUtf8() + "/Exames",
                     QByteArray("EXAMES=") + w.dir.toUtf8() + "/Exames");
    ASSERT_TRUE(writeBytes(w.ini, settings));
    const CliResult outside = clinic->run(w, list);
    EXPECT_NE(outside.status, 0);
    EXPECT_TRUE(outside.err.contains("DIRETORIOS, EXAMES")) << outside.err.toStdString();
}

// Two connections with the program's own transactions, interleaved by hand: each inserts an
// exam and counts the patient's exams before the other commits. The patient row's lock makes
// the second wait for the first (a lock conflict, retried), so the total is never one short.
TEST(ClinicTotals, TwoInterleavedSavesLeaveTheExactTotal)
{
    const ServerInfo info = serverInfo();
    LUMETRA_REQUIRE_SERVER(info);
    TestDatabase db(Backend::Server);
    auto one = db.connect();
    auto two = db.connect();
    const int doctor = TDMedicos(*one).InsertMedicos(medico(QStringLiteral("Dr. X")));
    const int patient =
        TDPacientes(*one).InsertPacientes(paciente(QStringLiteral("Y")), QDate::currentDate(), 0);
    const auto insert = [&](TDMPrincipal& dm, int second) {
        return TDExames(dm).InsertExames(patient, doctor, QDate(2027, 1, 3), QTime(10, 0, second),
                                         QStringLiteral("OD"), 90, QStringLiteral("T"), {}, {}, {}, 32,
                                         QStringLiteral("4"));
    };
    {
        UnitOfWork first(*one);
        lockPatientRow(*one, patient);
        insert(*one, 1);
        const int counted = TDExames(*one).CountExamesByPaciente(patient);
        {
            UnitOfWork second(*two);
            try {
                lockPatientRow(*two, patient);
                FAIL() << "the second took the row the first holds";
            } catch (const fb::DbError& e) {
                EXPECT_TRUE(fb::isLockConflict(e)) << e.message().toStdString();
            }
        } // rolled back, as the retry does
        TDPacientes(*one).UpdateExamesPacientesByCodigo(patient, QStringLiteral("OD"), counted);
        first.commit();
    }
    const int tries = retryOnLockConflict([&] {
        UnitOfWork second(*two);
        lockPatientRow(*two, patient);
        insert(*two, 2);
        TDPacientes(*two).UpdateExamesPacientesByCodigo(patient, QStringLiteral("OD"),
                                                        TDExames(*two).CountExamesByPaciente(patient));
        second.commit();
    });
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(TDPacientes(*one).SelectTotalExamesByCodigo(patient), 2);

    // Without the lock the same interleaving loses one: both count 1 (neither sees the other's
    // uncommitted exam) and the later write of 1 wins.
    {
        UnitOfWork a(*one);
        UnitOfWork b(*two);
        insert(*one, 3);
        insert(*two, 4);
        const int countA = TDExames(*one).CountExamesByPaciente(patient);
        const int countB = TDExames(*two).CountExamesByPaciente(patient);
        EXPECT_EQ(countA, countB);
        EXPECT_EQ(countA, 3); // each sees the two committed and its own
        a.commit();
        b.commit();
    }
    // A busy row through every try ends in the one plain sentence.
    UnitOfWork holder(*one);
    lockPatientRow(*one, patient);
    try {
        retryOnLockConflict(
            [&] {
                UnitOfWork unit(*two);
                lockPatientRow(*two, patient);
            },
            RetryPolicy{2, 8000, 1, 2});
        FAIL() << "no refusal";
    } catch (const WorkstationBusyError& e) {
        EXPECT_EQ(e.text(), anotherWorkstationSavingText());
    }
}

// db-init on a server: each refusal in its own words, the password never on the command line.
TEST(ClinicDbInit, AServersRefusalsAreToldApart)
{
    const ServerInfo info = serverInfo();
    LUMETRA_REQUIRE_SERVER(info);
    const QString base = info.base;
    const QString server = base.section(u':', 0, 0);
    QProcessEnvironment admin = QProcessEnvironment::systemEnvironment();
    admin.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    admin.insert(QStringLiteral("ISC_PASSWORD"), info.password);
    QProcessEnvironment wrong = admin;
    wrong.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("errada"));
    const QString name =
        base + QStringLiteral("/init-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    struct Case
    {
        const char* what;
        QString database;
        QProcessEnvironment env;
        int status;
        QString said;
    };
    const Case cases[] = {
        {"nobody listens", QStringLiteral("127.0.0.1/1:/tmp/x.fdb"), admin, 1,
         QStringLiteral("o servidor 127.0.0.1/1 não responde")},
        {"wrong password", name, wrong, 1,
         QStringLiteral("recusou o usuário SYSDBA ou a sua senha (de ISC_USER/ISC_PASSWORD)")},
        {"path not allowed", server + QStringLiteral(":/tmp/fora.fdb"), admin, 1,
         QStringLiteral("não permite bancos de dados em /tmp/fora.fdb")},
        {"created", name, admin, 0, QStringLiteral("papel LUMETRA_CLINICA")},
        {"already there", name, admin, 3, QStringLiteral("já existe no servidor")},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli({QStringLiteral("db-init"), c.database}, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.out + r.err).contains(c.said))
            << c.what << ": " << r.err.toStdString();
    }
    fb::Connection c;
    c.attach(name, fb::AttachParams{QStringLiteral("SYSDBA"), info.password});
    c.drop();
}

// A missing exam file names the file, the place it was looked for and who saved the exam.
TEST(ClinicMissingFiles, TheMessageNamesFileFolderAndWorkstation)
{
    TestDatabase db(Backend::Embedded);
    auto dm = db.connect();
    ConnectionSettings s = dm->connectionSettings();
    s.workstation = QStringLiteral("SALA-2");
    dm->setConnectionSettings(s);
    const int doctor = TDMedicos(*dm).InsertMedicos(medico(QStringLiteral("Dr. X")));
    const int patient =
        TDPacientes(*dm).InsertPacientes(paciente(QStringLiteral("Y")), QDate::currentDate(), 0);
    const int stamped =
        TDExames(*dm).InsertExames(patient, doctor, QDate(2027, 1, 3), QTime(9, 0), QStringLiteral("OD"), 90,
                                   QStringLiteral("T"), {}, {}, {}, 32, QStringLiteral("4"));
    stampWorkstation(*dm, QStringLiteral("EXAMES"), stamped);
    dm->PCommitDataBase();
    const int old =
        TDExames(*dm).InsertExames(patient, doctor, QDate(2027, 1, 3), QTime(9, 1), QStringLiteral("OS"), 90,
                                   QStringLiteral("T"), {}, {}, {}, 32, QStringLiteral("4"));
    const QString prefix = db.dir() + QStringLiteral("/Exames/1/");
    QDir().mkpath(prefix);
    writeBytes(prefix + QString::number(stamped) + QStringLiteral("m.txt"), "x");
    const QString a = missingExamFileText(*dm, stamped, prefix + QString::number(stamped));
    EXPECT_TRUE(a.contains(QStringLiteral("Arquivo d.txt do exame %1 não encontrado").arg(stamped)))
        << a.toStdString();
    EXPECT_TRUE(a.contains(prefix + QString::number(stamped) + QStringLiteral("d.txt"))) << a.toStdString();
    EXPECT_TRUE(a.contains(QStringLiteral("gravado pela estação SALA-2"))) << a.toStdString();
    const QString b = missingExamFileText(*dm, old, prefix + QString::number(old));
    EXPECT_TRUE(b.contains(QStringLiteral("Arquivo m.txt"))) << b.toStdString();
    EXPECT_TRUE(b.contains(QStringLiteral("estação desconhecida"))) << b.toStdString();
}

} // namespace
