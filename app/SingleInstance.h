#pragma once
/// \file
/// The single-instance rule: one running program per user. The first instance holds a lock
/// file and listens on a per-user local socket named after the application title; a later
/// start connects to it, asks it to bring its window forward and ends. The lock decides who is
/// first when two starts come at once (a double double-click); a lock left by an instance that
/// died is taken over.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace lumetra {

/// The program's test switches (LUMETRA_CONSOLE_MESSAGES, LUMETRA_WORKSTATION_DIR,
/// LUMETRA_INSTANCE_KEY) are honoured only when the test marker LUMETRA_TEST_MARKER=1 is set
/// as well, as the test suite does for every test: one stray variable in a clinic's
/// environment must not make the program answer "Sim" to every question.
bool testSwitchesEnabled();

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    /// key: the socket name, normally instanceKey(title).
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The socket name for an application title: the title and the user's name. The variable
    /// LUMETRA_INSTANCE_KEY replaces it under the test marker (tests run instances apart from
    /// a real workstation's).
    static QString instanceKey(const QString& title);

    /// True when this process is the first instance and now listens; false when another
    /// instance answered (it has been asked to come forward) or no socket could be had.
    bool becomePrimary();
    /// After becomePrimary() returned false: no other instance answered and this one could not
    /// listen either; the text says why (the program must not end without a word).
    QString failure() const { return m_failure; }

    QString key() const { return m_key; }
    /// Where the socket lies: the user's runtime directory.
    QString socketPath() const { return m_socketPath; }

signals:
    /// Another start asked this instance to bring its window forward.
    void raiseRequested();

private:
    bool askRunningInstance();
    bool listen();

    QString m_key;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QString m_failure;
};

} // namespace lumetra
