// The staged program itself, run in a workstation of its own (LUMETRA_WORKSTATION_DIR) with its
// messages on stderr (LUMETRA_CONSOLE_MESSAGES), so that no real workstation is touched.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kStage = QStringLiteral(LUMETRA_STAGE_DIR);

struct Workstation
{
    QTemporaryDir dir;
    QString key = QStringLiteral("lumetra-test-") + QUuid::createUuid().toString(QUuid::Id128);

    QString path(const QString& name) const { return dir.filePath(name); }

    void addConeLibrary() const { QFile::copy(kStage + "/ViruZere.so", path("ViruZere.so")); }

    /// The provisioning template with this workstation's paths and TIPO set to something else.
    void addSettings() const
    {
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(in.readAll()).replace("@STAGE@", dir.path());
        text.replace(QStringLiteral("TIPO=1"), QStringLiteral("TIPO=7"));
        QFile out(path("VK1200.ini"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
    }

    /// A database made by the staged lumetra-cli, with the provisioned connection settings.
    void addDatabase() const
    {
        QDir().mkpath(path("BancoDados"));
        QProcess init;
        init.start(kStage + "/lumetra-cli", {"db-init", path("BancoDados/DATABASE.GDB")});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
        QFile conn(path("Conexao.ini"));
        ASSERT_TRUE(conn.open(QIODevice::WriteOnly));
        conn.write("[CONEXAO]\r\nSENHA1=pwlk83\r\nSENHA2=bluefin77\r\nUSUARIO=SYSDBA\r\nSERVIDOR=\r\n");
        conn.close();
        conn.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    void start(QProcess& p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUMETRA_TEST_MARKER", "1");
        env.insert("LUMETRA_CONSOLE_MESSAGES", "1");
        env.insert("LUMETRA_WORKSTATION_DIR", dir.path());
        env.insert("LUMETRA_INSTANCE_KEY", key);
        env.insert("XDG_CONFIG_HOME", path("config"));
        p.setProcessEnvironment(env);
        p.start(kStage + "/lumetra", {});
    }
};

QString settingsText(const Workstation& ws)
{
    QFile f(ws.path("VK1200.ini"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST(Program, MissingConeLibraryEndsWithAClearMessage)
{
    Workstation ws;
    ws.addSettings();
    QProcess p;
    ws.start(p);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("[Erro]")) << err.toStdString();
    EXPECT_TRUE(err.contains("ViruZere.so")) << err.toStdString();
    EXPECT_TRUE(settingsText(ws).contains("TIPO=7")) << "nothing ran before the library was bound";
}

TEST(Program, MissingSettingsFileEndsTheProgramWithoutWritingOne)
{
    Workstation ws;
    ws.addConeLibrary();
    QProcess p;
    ws.start(p);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("[Informação] Erro ao carregar o arquivo de configuração")))
        << err.toStdString();
    EXPECT_FALSE(QFile::exists(ws.path("VK1200.ini")));
}

TEST(Program, ABadSettingsValueEndsTheProgramWithOneMessageNamingIt)
{
    Workstation ws;
    ws.addConeLibrary();
    ws.addSettings();
    QString text = settingsText(ws);
    text.replace(QStringLiteral("FatorCorrecao=0.02"), QStringLiteral("FatorCorrecao=abc"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r\r\n")); // and line ends some transfer doubled
    QFile out(ws.path("VK1200.ini"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toLatin1());
    out.close();
    QProcess p;
    ws.start(p);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("[ERRO]")) + err.count(QStringLiteral("[Erro]")), 1)
        << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("'abc' não é um valor de ponto flutuante válido (chave FatorCorrecao da "
                                    "seção [VK]")))
        << err.toStdString();
    EXPECT_TRUE(settingsText(ws).contains("TIPO=7")) << "the start-up stopped before writing anything";
}

TEST(Program, AMissingOrRelativeDataFolderEndsTheStartUpNamingItsKey)
{
    struct Case
    {
        const char* what;
        std::function<void(QString&)> edit;
        const char* says;
    };
    const Case cases[] = {
        {"no EXAMES", [](QString& t) { t.remove(QRegularExpression(QStringLiteral("(?m)^EXAMES=.*\r?\n"))); },
         "Falta a pasta de dados (chave EXAMES da seção [DIRETORIOS]"},
        {"a relative LAUDOS",
         [](QString& t) {
             t.replace(QRegularExpression(QStringLiteral("(?m)^LAUDOS=.*$")),
                       QStringLiteral("LAUDOS=Laudos"));
         },
         "A pasta de dados 'Laudos' não é um caminho completo (chave LAUDOS da seção [DIRETORIOS]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workstation ws;
        ws.addConeLibrary();
        ws.addSettings();
        QString text = settingsText(ws);
        c.edit(text);
        QFile out(ws.path("VK1200.ini"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toLatin1());
        out.close();
        QProcess p;
        ws.start(p);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ws.path("Erro no parâmetro: DIRETORIOS ->  EXAMES")));
    }
}

TEST(Program, StartsWithoutDatabaseAndASecondStartEnds)
{
    Workstation ws;
    ws.addConeLibrary();
    ws.addSettings();
    // A user who writes decimals with ",".
    QDir().mkpath(ws.path("config/lumetra"));
    {
        QFile store(ws.path("config/lumetra/regional.ini"));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write("[Control Panel/International]\r\nsDecimal=,\r\nsShortDate=d/M/yy\r\nsThousand=.\r\n"
                    "sTimeFormat=H:mm\r\ns1159=AM\r\ns2359=PM\r\n");
    }
    auto store = [&] {
        QFile f(ws.path("config/lumetra/regional.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    QProcess first;
    ws.start(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    // The start-up runs on the first showing: the database is missing here, the program says
    // so and goes on.
    QString err;
    for (int i = 0; i < 100 && !err.contains("banco de dados"); ++i) {
        first.waitForReadyRead(200);
        err += QString::fromUtf8(first.readAllStandardError());
    }
    EXPECT_TRUE(err.contains(QStringLiteral("[Informação] Não foi possível conectar com o banco de dados")))
        << err.toStdString();
    EXPECT_TRUE(settingsText(ws).contains("TIPO=1")) << "the start-up writes the model code";
    EXPECT_TRUE(store().contains("sDecimal=.")) << store().toStdString();

    QProcess second;
    ws.start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    // Nothing was shown: the second start ends before any message.
    const QString secondErr = QString::fromUtf8(second.readAllStandardError());
    EXPECT_FALSE(secondErr.contains("[")) << secondErr.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance stays";

    // Ending the session closes the program normally and gives the user's formats back.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(store().contains("sDecimal=,")) << store().toStdString();
    EXPECT_TRUE(store().contains("sShortDate=d/M/yy")) << store().toStdString();
}

TEST(Program, WithItsDatabaseTheSessionEndClosesItNormally)
{
    Workstation ws;
    ws.addConeLibrary();
    ws.addSettings();
    ws.addDatabase();
    QProcess p;
    ws.start(p);
    ASSERT_TRUE(p.waitForStarted(10000));
    // The start-up has run once the model code is written; give the database step time to end.
    for (int i = 0; i < 100 && !settingsText(ws).contains("TIPO=1"); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(settingsText(ws).contains("TIPO=1"));
    QThread::msleep(1500);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000)) << "the database's detach must end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_FALSE(err.contains("[")) << "no message: " << err.toStdString();
}
