#pragma once
// Real databases for the data tests: created from the shipped script, embedded in a temporary
// directory, or on the loopback Firebird server started by tools/test-services.sh.

#include "DatabaseSetup.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

#include <gtest/gtest.h>

namespace lumetra::test {

enum class Backend { Embedded, Server };

inline const char* backendName(Backend b)
{
    return b == Backend::Embedded ? "Embedded" : "Server";
}

/// The server's database directory ("host/port:/dir") and SYSDBA password, from the
/// environment or the file tools/test-services.sh writes; empty when no server is up.
struct ServerInfo
{
    QString base;
    QString password;
};

inline ServerInfo serverInfo()
{
    ServerInfo info{qEnvironmentVariable("LUMETRA_TEST_FB_SERVER"),
                    qEnvironmentVariable("LUMETRA_TEST_FB_PASSWORD")};
    if (!info.base.isEmpty())
        return info;
    const QString dir =
        qEnvironmentVariable("LUMETRA_TEST_SERVICES_DIR", QStringLiteral("/tmp/lumetra-test-services"));
    QFile file(dir + QStringLiteral("/server.env"));
    if (!file.open(QIODevice::ReadOnly))
        return info;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QLatin1String("LUMETRA_TEST_FB_SERVER=")))
            info.base = text.section(QLatin1Char('='), 1);
    }
    // The password lies in an owner-only file of its own.
    info.password = qEnvironmentVariable("LUMETRA_TEST_FB_PASSWORD");
    QFile secret(dir + QStringLiteral("/private/sysdba.password"));
    if (info.password.isEmpty() && secret.open(QIODevice::ReadOnly))
        info.password = QString::fromUtf8(secret.readAll()).trimmed();
    return info;
}

/// A doctor's or a patient's record with its name only, for the tests that need one of them.
inline MedicoDados medico(const QString& nome)
{
    MedicoDados m;
    m.Nome = nome;
    return m;
}

inline PacienteDados paciente(const QString& nome)
{
    PacienteDados p;
    p.Nome = nome;
    return p;
}

/// In CI a missing server is a failure, elsewhere a skip with the reason.
#define LUMETRA_REQUIRE_SERVER(info)                                                                         \
    do {                                                                                                     \
        if ((info).base.isEmpty()) {                                                                         \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                FAIL() << "CI=true but no Firebird test server is up (run tools/test-services.sh start)";    \
            GTEST_SKIP() << "no Firebird test server (tools/test-services.sh start writes its address)";     \
        }                                                                                                    \
    } while (0)

/// A fresh clinical database for one fixture; dropped again at the end.
class TestDatabase
{
public:
    explicit TestDatabase(Backend backend) : m_backend(backend)
    {
        if (backend == Backend::Embedded) {
            m_name = m_dir.filePath(QStringLiteral("DATABASE.GDB"));
            createClinicalDatabase(m_name);
        } else {
            const ServerInfo info = serverInfo();
            m_password = info.password;
            m_name = info.base + QStringLiteral("/t") + QUuid::createUuid().toString(QUuid::Id128) +
                     QStringLiteral(".fdb");
            fb::CreateParams params;
            params.password = m_password;
            createClinicalDatabase(m_name, params);
        }
    }
    ~TestDatabase()
    {
        if (m_backend == Backend::Server) {
            try {
                fb::Connection c;
                c.attach(m_name, fb::AttachParams{QStringLiteral("SYSDBA"), m_password});
                c.drop();
            } catch (const fb::DbError&) {
            }
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString name() const { return m_name; }
    QString password() const { return m_password; }
    Backend backend() const { return m_backend; }
    QString dir() const { return m_dir.path(); }

    /// Connection settings that reach this database (the path argument of PSetDataBaseName
    /// is used for embedded databases, the server name for server ones).
    ConnectionSettings settings() const
    {
        ConnectionSettings s;
        if (m_backend == Backend::Server) {
            s.serverName = m_name;
            s.password1 = m_password;
        }
        return s;
    }

    /// A data module connected to this database.
    std::unique_ptr<TDMPrincipal> connect() const
    {
        auto dm = std::make_unique<TDMPrincipal>();
        dm->setConnectionSettings(settings());
        if (!dm->PSetDataBaseName(m_name))
            ADD_FAILURE() << "could not open " << m_name.toStdString();
        return dm;
    }

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_password;
};

/// A fixture run once per backend: a fresh database of its own and a data module connected
/// to it (the server backend skips, or fails in CI, when no server is up).
class BackendTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Server) {
            const auto info = serverInfo();
            LUMETRA_REQUIRE_SERVER(info);
        }
        db = std::make_unique<TestDatabase>(GetParam());
        dm = db->connect();
        ASSERT_TRUE(dm->isConnected());
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDMPrincipal> dm;
};

} // namespace lumetra::test
