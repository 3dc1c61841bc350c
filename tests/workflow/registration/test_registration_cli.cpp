// lumetra-cli doctors|patients list|add on a provisioned temporary workstation, run as a
// script would run them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kCli = QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli");

struct CliRun
{
    int status;
    QByteArray out;
    QString err;
};

CliRun run(const QStringList& args)
{
    QProcess p;
    p.start(kCli, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

class RegistrationCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(kCli).isExecutable()) << "build lumetra-cli first";
        ASSERT_TRUE(QFile::link(kCli, stage.filePath("lumetra-cli")));
        QProcess p;
        p.start("bash", {LUMETRA_SOURCE_DIR "/tools/provision.sh", stage.path()});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        ini = stage.filePath("VK1200.ini");
        ASSERT_TRUE(QFileInfo::exists(ini));
    }

    QJsonArray list(const char* what)
    {
        const CliRun r = run({what, "list", "--ini", ini});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.array();
    }

    QTemporaryDir stage;
    QString ini;
};

} // namespace

TEST_F(RegistrationCli, DoctorsAddAndList)
{
    EXPECT_EQ(list("doctors"), QJsonArray());
    const CliRun added = run({"doctors", "add", "--name", "Dra. Ana Conceição", "--rg", "12345", "--crm",
                              "CRM-SP 1", "--ini", ini});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const int code = QJsonDocument::fromJson(added.out).object().value("code").toInt();
    EXPECT_GT(code, 0) << added.out.toStdString();

    const QJsonArray doctors = list("doctors");
    ASSERT_EQ(doctors.size(), 1);
    EXPECT_EQ(doctors[0].toObject(),
              (QJsonObject{{"code", code}, {"name", "Dra. Ana Conceição"}, {"rg", "12345"}, {"exams", 0}}));

    // The form's rules, with its messages.
    const struct
    {
        const char* name;
        const char* message;
    } refused[] = {{"DRA. ANA CONCEICAO", "Já existe um médico com o nome"},
                   {"  ", "Campo NOME é obrigatório!"},
                   {"*** Todos", "filtro de médicos"}};
    for (const auto& r : refused) {
        const CliRun result = run({"doctors", "add", "--name", r.name, "--ini", ini});
        EXPECT_EQ(result.status, 1) << r.name;
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.message))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    EXPECT_EQ(list("doctors").size(), 1);
    EXPECT_EQ(run({"doctors", "add", "--name", "X", "--bogus", "1", "--ini", ini}).status, 2);
    EXPECT_EQ(run({"doctors", "remove", "--ini", ini}).status, 2);
}

TEST_F(RegistrationCli, PatientsAddAndList)
{
    const CliRun first = run({"patients", "add", "--name", "José Silva", "--rg", "1", "--ini", ini});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    // The same name again: a warning on standard error, and a second patient of its own code.
    const CliRun second = run({"patients", "add", "--name", "José Silva", "--ini", ini});
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("Já existe um paciente")) << second.err.toStdString();
    const int a = QJsonDocument::fromJson(first.out).object().value("code").toInt();
    const int b = QJsonDocument::fromJson(second.out).object().value("code").toInt();
    EXPECT_NE(a, b);

    const CliRun blank = run({"patients", "add", "--name", " ", "--ini", ini});
    EXPECT_EQ(blank.status, 1);
    EXPECT_TRUE(blank.err.contains("Digite o nome do paciente ...")) << blank.err.toStdString();
    const CliRun tooLong = run({"patients", "add", "--name", QString(51, u'a'), "--ini", ini});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_TRUE(tooLong.err.contains("no máximo 50 caracteres")) << tooLong.err.toStdString();

    const QJsonArray patients = list("patients");
    ASSERT_EQ(patients.size(), 2);
    EXPECT_EQ(patients[0].toObject(),
              (QJsonObject{{"code", a}, {"name", "José Silva"}, {"rg", "1"}, {"exams", 0}}));
    EXPECT_EQ(patients[1].toObject().value("code").toInt(), b);
    EXPECT_EQ(run({"patients", "add", "--name", "X", "--crm", "1", "--ini", ini}).status, 2);
}
