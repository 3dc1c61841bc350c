#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include <unistd.h>

namespace lumetra {

namespace {

const QByteArray kRaiseRequest = "raise\n";
constexpr int kConnectTimeout_ms = 1000;

} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::instanceKey(const QString& title)
{
    const QString overridden = qEnvironmentVariable("LUMETRA_INSTANCE_KEY");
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
    // Ask first: a listening socket replaces a name that is in use, so listening cannot tell
    // whether another instance runs.
    if (askRunningInstance())
        return false;
    // Nobody answers on the name: at most a socket left behind by an instance that did not end
    // normally.
    QLocalServer::removeServer(m_key);
    return listen();
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    // Only this user may ask this instance anything.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_key)) {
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
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(kConnectTimeout_ms))
        return false;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kConnectTimeout_ms);
    socket.waitForDisconnected(kConnectTimeout_ms);
    return true;
}

} // namespace lumetra
