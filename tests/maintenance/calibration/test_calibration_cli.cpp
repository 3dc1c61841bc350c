// lumetra-cli calibrate, run as a process in a workstation of its own.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each instance owns a temporary directory with its settings file and Calibração folder. The
// directory is deleted with the object, so no test sees files of another.
struct Workstation
{
    QTemporaryDir dir;

    Workstation(const QString& processingModule = {})
    {
        const QString stage = QStringLiteral(LUMETRA_STAGE_DIR);
        QDir(dir.path()).mkpath(QStringLiteral("Dados/Calibração"));
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(in.readAll()).replace(QStringLiteral("@STAGE@"), dir.path());
        // Has to follow the @STAGE@ replacement, which points everything, modules included, at the
        // temporary directory. This sends the module paths back to the staged build, so modules
        // load from there while data is written here.
        text.replace(dir.path() + QStringLiteral("/Modulos"), stage + QStringLiteral("/Modulos"));
        // Matches the staged path written by the replacement above, so it must come last. Only the
        // processing module changes.
        if (!processingModule.isEmpty())
            text.replace(stage + QStringLiteral("/Modulos/Processamento.so"), processingModule);
        QFile out(ini());
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // Written as Latin-1 although the template is read as UTF-8. The file is flushed when
        // `out` is destroyed at the end of the constructor, before run() can start the program.
        out.write(text.toLatin1());
    }
    QString ini() const { return dir.filePath(QStringLiteral("VK1200.ini")); }
    QString calibration(const QString& name) const
    {
        return dir.filePath(QStringLiteral("Dados/Calibração/") + name);
    }

    // Blocks until the process ends and returns its exit code; the output streams are copied only
    // for callers that pass a buffer.
    int run(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No model eye of the workstation is needed: the spheres are rendered from their radius.
        env.insert(QStringLiteral("LUMETRA_OLHO_MODELO"), dir.filePath(QStringLiteral("OlhoModelo.ini")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                QStringList{QStringLiteral("calibrate")} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        return p.exitCode();
    }
};

} // namespace

TEST(CalibrateCli, CalibratesAndKeepsThePreviousCoefficients)
{
    Workstation ws;
    QByteArray out, err;
    ASSERT_EQ(ws.run({"--ini", ws.ini()}, &out, &err), 0) << err.toStdString();
    const QJsonArray rings = QJsonDocument::fromJson(out).object().value("rings").toArray();
    ASSERT_EQ(rings.size(), 32) << out.toStdString();
    for (const QJsonValue& r : rings) {
        // The spheres are rendered from their true radius, so the fitted slope has to stay close
        // to 1.
        EXPECT_NEAR(r["b"].toDouble(), 1.0, 0.05);
        EXPECT_LE(r["residual"].toDouble(), 0.01);
    }
    for (int s = 1; s <= 4; ++s)
        EXPECT_TRUE(QFile::exists(ws.calibration(QString::number(s) + ".txt")));
    QFile coef(ws.calibration("Coef.txt"));
    ASSERT_TRUE(coef.open(QIODevice::ReadOnly));
    const QByteArray first = coef.readAll();
    // Two lines for each of the 32 rings.
    EXPECT_EQ(first.count("\r\n"), 64);
    QFile ini(ws.ini());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromLatin1(ini.readAll()).contains(QRegularExpression("ULTIMACALIB=\\d\\d/\\d\\d/\\d{4}")));

    // The second run must move the first run's coefficients to Coef.anterior.txt byte for byte.
    ASSERT_EQ(ws.run({"--ini", ws.ini()}), 0);
    QFile previous(ws.calibration("Coef.anterior.txt"));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), first);
}

TEST(CalibrateCli, FailuresExitOneWithTheWindowsMessage)
{
    {
        Workstation ws(QStringLiteral("/nao/existe/Processamento.so"));
        QByteArray err;
        // A module that cannot be loaded must end the run before any coefficients are written.
        EXPECT_EQ(ws.run({"--ini", ws.ini()}, nullptr, &err), 1);
        EXPECT_TRUE(err.contains("Código do Erro: 301")) << err.toStdString();
        EXPECT_FALSE(QFile::exists(ws.calibration("Coef.txt")));
    }
    {
        Workstation ws;
        QByteArray err;
        // A settings path that was never created ends in 1, while the arguments "--zona 3" end in
        // 2, so a caller can tell the two apart.
        EXPECT_EQ(ws.run({"--ini", ws.dir.filePath("outro.ini")}, nullptr, &err), 1);
        EXPECT_EQ(ws.run({"--zona", "3"}, nullptr, &err), 2);
    }
}
