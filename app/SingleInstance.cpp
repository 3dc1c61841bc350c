#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace lumetra {

namespace {

const QByteArray kRaiseRequest = "raise\n";
constexpr int kConnectTimeout_ms = 1000;
// How long a later start waits for a first instance that holds the lock but does not listen
// yet (it is still starting).
constexpr int kAskAttempts = 50;
constexpr int kAskInterval_ms = 100;

// The user's own runtime directory (mode 0700): no other user can take the socket's name or
// the lock there.
QString runtimePath(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(name);
}

} // namespace

bool testSwitchesEnabled()
{
    return qEnvironmentVariable("LUMETRA_TEST_MARKER") == QLatin1String("1");
}

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), m_key(std::move(key)), m_socketPath(runtimePath(m_key + QStringLiteral(".socket")))
{
}

SingleInstance::~SingleInstance()
{
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::instanceKey(const QString& title)
{
    const QString overridden =
        testSwitchesEnabled() ? qEnvironmentVariable("LUMETRA_INSTANCE_KEY") : QString();
    if (!overridden.isEmpty())
        return overridden;
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QString::number(::getuid());
    // The name becomes a socket file name: keep it to safe characters.
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return title + u'-' + user;
}

bool SingleInstance::becomePrimary()
{
    m_failure.clear();
    m_lock = std::make_unique<QLockFile>(runtimePath(m_key + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    for (int attempt = 0; attempt < kAskAttempts; ++attempt) {
        if (m_lock->tryLock(0)) {
            // First: a socket of the name can only be one left behind by an instance that died.
            QLocalServer::removeServer(m_socketPath);
            return listen();
        }
        if (askRunningInstance()) {
            m_lock.reset();
            return false; // the running instance comes forward
        }
        // The holder is still starting (or just ending): ask again.
        QThread::msleep(kAskInterval_ms);
    }
    // No instance answered and this one could not take the lock.
    m_failure =
        m_lock->error() == QLockFile::LockFailedError
            ? QStringLiteral("Outra instância do programa está aberta mas não responde. Feche-a (ou reinicie "
                             "o computador) e abra o programa novamente.")
            : QStringLiteral("O programa não pôde criar o seu arquivo de instância única em %1.")
                  .arg(QDir::toNativeSeparators(runtimePath(QString())));
    m_lock.reset();
    return false;
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    // Only this user may ask this instance anything.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        m_failure = QStringLiteral("O programa não pôde reservar o seu canal de instância única (%1): %2")
                        .arg(QDir::toNativeSeparators(m_socketPath), server->errorString());
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // The only request there is; anything else is ignored.
                if (peer->readAll().startsWith(kRaiseRequest.trimmed()))
                    emit raiseRequested();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeout_ms))
        return false;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kConnectTimeout_ms);
    socket.waitForDisconnected(kConnectTimeout_ms);
    return true;
}

} // namespace lumetra
