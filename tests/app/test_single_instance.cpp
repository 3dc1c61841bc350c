#include "SingleInstance.h"

#include <QLocalServer>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

QString probePath()
{
    return QStringLiteral(LUMETRA_TEST_BINARY_DIR "/single_instance_probe");
}

QProcessEnvironment probeEnvironment(const QString& key)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_INSTANCE_KEY"), key);
    return env;
}

} // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds)
{
    const QString key = QStringLiteral("lumetra-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    first.setProcessEnvironment(probeEnvironment(key));
    first.start(probePath(), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(first.waitForReadyRead(10000));
    EXPECT_EQ(first.readLine().trimmed(), QByteArray("primary"));

    QProcess second;
    second.setProcessEnvironment(probeEnvironment(key));
    second.start(probePath(), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("secondary"));
    EXPECT_EQ(second.exitCode(), 3);

    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.readAllStandardOutput().trimmed(), QByteArray("raised"));
    EXPECT_EQ(first.exitCode(), 0);

    // With the first gone, the next start is the primary again.
    QProcess third;
    third.setProcessEnvironment(probeEnvironment(key));
    third.start(probePath(), {});
    ASSERT_TRUE(third.waitForReadyRead(10000));
    EXPECT_EQ(third.readLine().trimmed(), QByteArray("primary"));
    third.kill();
    third.waitForFinished(5000);
}

TEST(SingleInstance, SocketLeftByACrashedInstanceDoesNotBlockTheNextStart)
{
    const QString key = QStringLiteral("lumetra-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QProcess crashed;
    crashed.setProcessEnvironment(probeEnvironment(key));
    crashed.start(probePath(), {});
    ASSERT_TRUE(crashed.waitForReadyRead(10000));
    crashed.kill(); // SIGKILL: the socket file stays behind
    crashed.waitForFinished(5000);

    QProcess next;
    next.setProcessEnvironment(probeEnvironment(key));
    next.start(probePath(), {});
    ASSERT_TRUE(next.waitForReadyRead(10000));
    EXPECT_EQ(next.readLine().trimmed(), QByteArray("primary"));
    next.kill();
    next.waitForFinished(5000);
    QLocalServer::removeServer(key);
}

TEST(SingleInstance, KeyIsPerUserAndOverridable)
{
    qunsetenv("LUMETRA_INSTANCE_KEY");
    qputenv("USER", "ana maria");
    EXPECT_EQ(SingleInstance::instanceKey(QStringLiteral("VK1200PXR")), QStringLiteral("VK1200PXR-ana_maria"));
    qputenv("LUMETRA_INSTANCE_KEY", "outro");
    EXPECT_EQ(SingleInstance::instanceKey(QStringLiteral("VK1200PXR")), QStringLiteral("outro"));
}
