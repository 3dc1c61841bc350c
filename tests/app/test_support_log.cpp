// The workstation's support log as a technician reads it: the reason of a failed start-up of the
// staged program (a database newer than the program), a module failure of lumetra-cli with the
// module's path, a crash's signal and backtrace, the size bound; never a password. And the
// diagnostics archive that carries it to the technician.

#include "DatabaseSetup.h"
#include "SchemaUpgrade.h"
#include "SupportLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

const QString kStage = QStringLiteral(LUMETRA_STAGE_DIR);

/// A workstation of its own, laid out from the provisioning template.
struct Workstation
{
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    QString log() const
    {
        QFile f(path(QStringLiteral("Registros/lumetra.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    explicit Workstation(const QString& captureModule = {})
    {
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(in.readAll()).replace(QStringLiteral("@STAGE@"), dir.path());
        // The modules are the staged ones; the capture module may be replaced by one that is not there.
        text.replace(QRegularExpression(QStringLiteral("(?m)^(DIGITALIZACAO|DIGITALIZACAO_ORTO|PROCESSAMENTO|"
                                                       "PROCESSAMENTO_ORTO|DIRMAPAS)=") +
                                        QRegularExpression::escape(dir.path())),
                     QStringLiteral("\\1=") + kStage);
        if (!captureModule.isEmpty())
            text.replace(QRegularExpression(QStringLiteral("(?m)^DIGITALIZACAO=.*$")),
                         QStringLiteral("DIGITALIZACAO=") + captureModule);
        QFile out(path(QStringLiteral("VK1200.ini")));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
        out.close();
        QFile::copy(kStage + QStringLiteral("/ViruZere.so"), path(QStringLiteral("ViruZere.so")));
        QDir().mkpath(path(QStringLiteral("BancoDados")));
        createClinicalDatabase(path(QStringLiteral("BancoDados/DATABASE.GDB")));
        QFile conn(path(QStringLiteral("Conexao.ini")));
        EXPECT_TRUE(conn.open(QIODevice::WriteOnly));
        conn.write("[CONEXAO]\r\nSENHA1=pwlk83\r\nSENHA2=bluefin77\r\nUSUARIO=SYSDBA\r\nSERVIDOR=\r\n");
        conn.close();
        conn.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QString cli(const QStringList& args) const
    {
        QProcess p;
        p.start(kStage + QStringLiteral("/lumetra-cli"),
                args + QStringList{QStringLiteral("--ini"), path(QStringLiteral("VK1200.ini"))});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
};

void expectNoSecret(const QString& log)
{
    for (const char* secret : {"pwlk83", "bluefin77"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << "the log holds a password";
}

} // namespace

TEST(SupportLog, AFailedStartUpLeavesItsReasonInTheLog)
{
    Workstation ws;
    const int newer = programSchemaVersion() + 1;
    {
        fb::Connection c;
        c.attach(ws.path(QStringLiteral("BancoDados/DATABASE.GDB")), {});
        fb::Transaction tr(c);
        tr.start();
        fb::executeImmediate(tr,
                             QStringLiteral("INSERT INTO VERSAOBANCO (VERSAO, APLICADAEM, PROGRAMA) VALUES "
                                            "(%1, CURRENT_TIMESTAMP, '9.9.9.9')")
                                 .arg(newer));
        tr.commit();
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LUMETRA_TEST_MARKER"), QStringLiteral("1"));
    env.insert(QStringLiteral("LUMETRA_CONSOLE_MESSAGES"), QStringLiteral("1"));
    env.insert(QStringLiteral("LUMETRA_WORKSTATION_DIR"), ws.dir.path());
    env.insert(QStringLiteral("LUMETRA_INSTANCE_KEY"),
               QStringLiteral("lumetra-test-") + QUuid::createUuid().toString(QUuid::Id128));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), ws.path(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(kStage + QStringLiteral("/lumetra"), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const qint64 pid = p.processId();
    QString err;
    for (int i = 0; i < 150 && !err.contains(QStringLiteral("banco de dados")); ++i) {
        p.waitForReadyRead(200);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));

    const QString log = ws.log();
    for (const QString& expected :
         {QStringLiteral("lumetra[%1] INFO lumetra.support: início: Lumetra ").arg(pid),
          QStringLiteral("esquema do programa %1, estação %2")
              .arg(programSchemaVersion())
              .arg(support::workstationName()),
          // the message as shown, with its window, and the database's own line
          QStringLiteral("MSG lumetra.messages: aviso \"Informação\" na janela"),
          QStringLiteral("Não foi possível conectar com o banco de dados"),
          QStringLiteral("versão %1 do esquema, mais nova que a versão %2")
              .arg(newer)
              .arg(programSchemaVersion()),
          QStringLiteral("AVISO lumetra.database.schema:"), QStringLiteral("fim: Lumetra ")})
        EXPECT_TRUE(log.contains(expected)) << expected.toStdString() << "\n---\n" << log.toStdString();
    expectNoSecret(log);
}

TEST(SupportLog, AModuleFailureIsLoggedWithTheModulesPathAndTheMessage)
{
    Workstation probe;
    const QString missing = probe.path(QStringLiteral("Modulos/NaoInstalado.so"));
    Workstation ws(missing);
    ws.cli({QStringLiteral("doctors"), QStringLiteral("add"), QStringLiteral("--name"),
            QStringLiteral("Dra. Log")});
    ws.cli({QStringLiteral("patients"), QStringLiteral("add"), QStringLiteral("--name"),
            QStringLiteral("Paciente Log")});
    const QString out = ws.cli({QStringLiteral("exam"), QStringLiteral("--patient"), QStringLiteral("1"),
                                QStringLiteral("--doctor"), QStringLiteral("1"), QStringLiteral("--model"),
                                kStage + QStringLiteral("/Modulos/OlhoModelo.ini"), QStringLiteral("--eyes"),
                                QStringLiteral("OD")});
    const QString log = ws.log();
    EXPECT_TRUE(log.contains(QStringLiteral("lumetra-cli exam[")) &&
                log.contains(QStringLiteral("AVISO lumetra.modules:")))
        << log.toStdString() << "\n--- output\n"
        << out.toStdString();
    EXPECT_TRUE(log.contains(missing)) << "the module's path" << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "erro \"Erro\" na janela \"lumetra-cli exam\": Não foi possível digitalizar a imagem")))
        << log.toStdString();
    expectNoSecret(log);
}

TEST(SupportLog, ACrashLeavesItsSignalAndABacktrace)
{
    const struct
    {
        const char* how;
        const char* signal;
    } cases[] = {{"segv", "SIGSEGV"}, {"abort", "SIGABRT"}, {"fpe", "SIGFPE"}, {"bus", "SIGBUS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(LUMETRA_CRASH_PROBE), {dir.path(), QString::fromLatin1(c.how)});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the signal still ends the process";
        QFile f(dir.filePath(QStringLiteral("lumetra.log")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(log.contains(QStringLiteral("AVISO lumetra.database: antes da falha")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("FALHA: o programa terminou com o sinal ")) &&
                    log.contains(QStringLiteral("(%1); pilha de chamadas:").arg(QLatin1String(c.signal))))
            << log.toStdString();
        // backtrace_symbols_fd: one "file(function+offset) [address]" line per frame, this program's among
        // them.
        const QString stack = log.section(QStringLiteral("pilha de chamadas:"), 1);
        EXPECT_GE(stack.count(QStringLiteral("[0x")), 3) << stack.toStdString();
        EXPECT_TRUE(stack.contains(QStringLiteral("support_log_crash"))) << stack.toStdString();
    }
}

TEST(SupportLog, StaysWithinTwoFilesOfItsBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(support::install(dir.path(), QStringLiteral("teste")));
    const QString line = QString(1000, u'x');
    for (int i = 0; i < 6000; ++i)
        qCInfo(lcSupport).noquote() << i << line;
    qCInfo(lcSupport).noquote() << "última linha";
    support::uninstall();
    const QFileInfo current(dir.filePath(QStringLiteral("lumetra.log")));
    const QFileInfo previous(dir.filePath(QStringLiteral("lumetra.log.1")));
    ASSERT_TRUE(current.exists() && previous.exists());
    EXPECT_LE(current.size(), support::kMaxLogBytes);
    EXPECT_LE(previous.size(), support::kMaxLogBytes);
    EXPECT_GT(previous.size(), support::kMaxLogBytes - 2000) << "rotated only when full";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    QFile f(current.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().trimmed().endsWith("última linha"));
}

// The archive a technician asks for: every part in it, and no password in any of them, even one
// that some file would carry by mistake.
TEST(Diagnostics, TheArchiveListsItsPartsAndHoldsNoPassword)
{
    Workstation ws;
    const QByteArray secret = "segredo-da-clinica-7731";
    {
        QFile conn(ws.path(QStringLiteral("Conexao.ini")));
        ASSERT_TRUE(conn.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conn.write("[CONEXAO]\r\nSENHA1=" + secret +
                   "\r\nSENHA2=outra-senha-99\r\nUSUARIO=SYSDBA\r\nSERVIDOR=\r\n");
    }
    ws.cli({QStringLiteral("version")});
    {
        QFile log(ws.path(QStringLiteral("Registros/lumetra.log")));
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write("uma linha que nunca deveria existir: " + secret + "\n");
    }
    const QString archive = ws.path(QStringLiteral("diagnostico.tar.gz"));
    QFile::remove(archive);
    const QString out = ws.cli({QStringLiteral("diagnostics"), QStringLiteral("--out"), archive});
    ASSERT_TRUE(QFileInfo(archive).isFile()) << out.toStdString();
    EXPECT_EQ(QFileInfo(archive).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions())
        << "it carries names: the owner's only";

    QProcess list;
    list.start(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive});
    ASSERT_TRUE(list.waitForFinished(20000));
    const QString entries = QString::fromUtf8(list.readAllStandardOutput());
    for (const char* part :
         {"diagnostico/LEIAME.txt", "diagnostico/registros/lumetra.log",
          "diagnostico/configuracoes/VK1200.ini", "diagnostico/configuracoes/Conexao.ini",
          "diagnostico/modulos.txt", "diagnostico/base-de-dados.txt", "diagnostico/ultimo-backup.txt"})
        EXPECT_TRUE(entries.contains(QLatin1String(part))) << part << "\n" << entries.toStdString();

    QTemporaryDir unpacked;
    QProcess extract;
    extract.start(QStringLiteral("tar"),
                  {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked.path()});
    ASSERT_TRUE(extract.waitForFinished(20000));
    QByteArray everything;
    for (const QString& entry : entries.split(u'\n', Qt::SkipEmptyParts)) {
        QFile f(unpacked.filePath(entry));
        if (f.open(QIODevice::ReadOnly))
            everything += f.readAll();
    }
    for (const QByteArray& password : {secret, QByteArray("outra-senha-99")})
        EXPECT_FALSE(everything.contains(password)) << "a password in the archive";
    auto part = [&](const char* name) {
        QFile f(unpacked.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_TRUE(part("diagnostico/base-de-dados.txt")
                    .contains(QStringLiteral("versão do esquema: %1").arg(programSchemaVersion())))
        << part("diagnostico/base-de-dados.txt").toStdString();
    EXPECT_TRUE(part("diagnostico/base-de-dados.txt").contains(QStringLiteral("gerador Codigo_Exames: 0")));
    EXPECT_TRUE(part("diagnostico/modulos.txt").contains(QStringLiteral("Captura.so versão ")))
        << part("diagnostico/modulos.txt").toStdString();
    EXPECT_TRUE(part("diagnostico/ultimo-backup.txt").startsWith(QStringLiteral("último backup: ")));
    EXPECT_TRUE(part("diagnostico/configuracoes/Conexao.ini").contains(QStringLiteral("SENHA1=(removida)")));
}
