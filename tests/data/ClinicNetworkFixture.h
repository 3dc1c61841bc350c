#pragma once
// A clinic on the loopback server: one database created by `lumetra-cli db-init` with the
// clinic's shared folder, and workstations each with a directory of its own (settings,
// calibration, log), its own database user (`db-estacao`) and the one shared folder; every
// command is the staged lumetra-cli, run as a separate process as a workstation would.
#include "DbTestSupport.h"
#include "SettingsFixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace lumetra::test {

struct CliResult
{
    int status = -1;
    QByteArray out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object(); }
};

inline QProcess* startCli(const QStringList& arguments,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    auto* p = new QProcess;
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), arguments);
    return p;
}

inline CliResult finish(QProcess* p)
{
    std::unique_ptr<QProcess> owned(p);
    CliResult r;
    if (!p->waitForFinished(120000))
        return r;
    r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = p->readAllStandardOutput();
    r.err = p->readAllStandardError();
    return r;
}

inline CliResult runCli(const QStringList& arguments,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return finish(startCli(arguments, env));
}

class ClinicNetwork
{
public:
    struct Workstation
    {
        QString name, dir, ini, user;
    };

    ClinicNetwork()
    {
        const ServerInfo info = serverInfo();
        m_password = info.password;
        databaseName = info.base + QStringLiteral("/clinica-") + QUuid::createUuid().toString(QUuid::Id128) +
                       QStringLiteral(".fdb");
        share = m_dir.filePath(QStringLiteral("compartilhada"));
        QDir().mkpath(share + QStringLiteral("/Exames"));
        QDir().mkpath(share + QStringLiteral("/Laudos"));
        initResult = runCli(
            {QStringLiteral("db-init"), databaseName, QStringLiteral("--pasta-clinica"), share}, adminEnv());
    }
    ~ClinicNetwork()
    {
        try {
            fb::Connection c;
            c.attach(databaseName, fb::AttachParams{QStringLiteral("SYSDBA"), m_password});
            {
                fb::Transaction t(c);
                t.start();
                for (const Workstation& w : stations)
                    for (const QString& u : {w.user, w.user + QStringLiteral("_BK")})
                        try {
                            fb::executeImmediate(t, QStringLiteral("DROP USER %1").arg(u));
                        } catch (const fb::DbError&) {
                        }
                t.commit();
            }
            c.drop();
        } catch (const fb::DbError&) {
        }
    }

    QProcessEnvironment adminEnv() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), m_password);
        return env;
    }
    /// A workstation's own environment: no administrator anywhere.
    static QProcessEnvironment stationEnv()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        return env;
    }

    /// Sets a workstation up as provisioning does; false (with the reason in lastError) when a
    /// command failed.
    bool addStation(const QString& name, bool backup = false)
    {
        Workstation w;
        w.name = name;
        w.dir = m_dir.filePath(QStringLiteral("estacao-") + name);
        w.ini = w.dir + QStringLiteral("/VK1200.ini");
        w.user =
            QStringLiteral("T%1_%2").arg(QUuid::createUuid().toString(QUuid::Id128).left(10), name).toUpper();
        QDir().mkpath(w.dir + QStringLiteral("/Dados/Calibração"));
        QDir().mkpath(w.dir + QStringLiteral("/BancoDados"));
        QString text = QString::fromLatin1(provisionedSettings(QStringLiteral(LUMETRA_STAGE_DIR)));
        const auto set = [&](const char* key, const QString& value) {
            text.replace(QRegularExpression(QStringLiteral("(?m)^%1=.*$").arg(QLatin1String(key))),
                         QLatin1String(key) + QLatin1Char('=') + value);
        };
        set("DIRCT", w.dir + QStringLiteral("/Dados"));
        set("BANCODADOS", w.dir + QStringLiteral("/BancoDados"));
        set("EXAMES", share + QStringLiteral("/Exames"));
        set("LAUDOS", share + QStringLiteral("/Laudos"));
        writeBytes(w.ini, text.toLatin1());
        QStringList args = {QStringLiteral("db-estacao"),
                            QStringLiteral("--ini"),
                            w.ini,
                            QStringLiteral("--servidor"),
                            databaseName,
                            QStringLiteral("--usuario"),
                            w.user,
                            QStringLiteral("--pasta-clinica"),
                            share,
                            QStringLiteral("--estacao"),
                            name};
        if (backup)
            args << QStringLiteral("--backup");
        const CliResult r = runCli(args, adminEnv());
        stations.append(w);
        lastError = QString::fromUtf8(r.err);
        return r.status == 0;
    }

    CliResult run(const Workstation& w, QStringList arguments) const
    {
        return runCli(arguments << QStringLiteral("--ini") << w.ini, stationEnv());
    }
    QProcess* start(const Workstation& w, QStringList arguments) const
    {
        return startCli(arguments << QStringLiteral("--ini") << w.ini, stationEnv());
    }

    /// An administrator's connection to the clinic's database, for the checks.
    std::unique_ptr<TDMPrincipal> adminModule() const
    {
        auto dm = std::make_unique<TDMPrincipal>();
        ConnectionSettings s;
        s.serverName = databaseName;
        s.password1 = m_password;
        dm->setConnectionSettings(s);
        dm->PSetDataBaseName(databaseName);
        return dm;
    }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }

    QString databaseName, share, lastError;
    CliResult initResult;
    QList<Workstation> stations;

private:
    QTemporaryDir m_dir;
    QString m_password;
};

} // namespace lumetra::test
