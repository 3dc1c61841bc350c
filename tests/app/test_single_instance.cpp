#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

QString freshKey()
{
    return QStringLiteral("lumetra-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// What an instance leaves in the runtime directory (a killed one leaves both).
void removeLeftovers(const QString& key)
{
    const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    QFile::remove(runtime.filePath(key + ".socket"));
    QFile::remove(runtime.filePath(key + ".lock"));
}

} // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds)
{
    const QString key = freshKey();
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

    if (first.bytesAvailable() == 0)
        first.waitForReadyRead(10000);
    EXPECT_EQ(first.readLine().trimmed(), QByteArray("raised"));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));

    // With the first gone, the next start is the primary again.
    QProcess third;
    third.setProcessEnvironment(probeEnvironment(key));
    third.start(probePath(), {});
    ASSERT_TRUE(third.waitForReadyRead(10000));
    EXPECT_EQ(third.readLine().trimmed(), QByteArray("primary"));
    third.kill();
    third.waitForFinished(5000);
    removeLeftovers(key);
}

TEST(SingleInstance, SocketLeftByACrashedInstanceDoesNotBlockTheNextStart)
{
    const QString key = freshKey();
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
    removeLeftovers(key);
}

TEST(SingleInstance, StartsAtTheSameMomentLeaveOneInstance)
{
    const QString key = freshKey();
    constexpr int kStarts = 4;
    QProcess starts[kStarts];
    for (QProcess& p : starts) {
        p.setProcessEnvironment(probeEnvironment(key));
        p.start(probePath(), {});
    }
    int primaries = 0, secondaries = 0;
    for (QProcess& p : starts) {
        ASSERT_TRUE(p.waitForReadyRead(15000));
        const QByteArray first = p.readLine().trimmed();
        primaries += first == "primary";
        secondaries += first == "secondary";
    }
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(secondaries, kStarts - 1);
    for (QProcess& p : starts) {
        p.kill(); // the primary; the others have ended
        p.waitForFinished(5000);
    }
    removeLeftovers(key);
}

TEST(SingleInstance, KeyIsPerUserAndOverridable)
{
    qunsetenv("LUMETRA_INSTANCE_KEY");
    qputenv("USER", "ana maria");
    EXPECT_EQ(SingleInstance::instanceKey(QStringLiteral("VK1200PXR")),
              QStringLiteral("VK1200PXR-ana_maria"));
    qputenv("LUMETRA_INSTANCE_KEY", "outro");
    EXPECT_EQ(SingleInstance::instanceKey(QStringLiteral("VK1200PXR")), QStringLiteral("outro"));
}

TEST(SingleInstance, TheKeyOverrideNeedsTheTestMarker)
{
    qputenv("USER", "ana");
    qputenv("LUMETRA_INSTANCE_KEY", "outro");
    qunsetenv("LUMETRA_TEST_MARKER");
    EXPECT_FALSE(testSwitchesEnabled());
    EXPECT_EQ(SingleInstance::instanceKey(QStringLiteral("VK1200PXR")), QStringLiteral("VK1200PXR-ana"));
    qputenv("LUMETRA_TEST_MARKER", "1");
    EXPECT_TRUE(testSwitchesEnabled());
    EXPECT_EQ(SingleInstance::instanceKey(QStringLiteral("VK1200PXR")), QStringLiteral("outro"));
}

TEST(SingleInstance, ASocketThatCannotBeHadIsSaidNotSwallowed)
{
    // A directory where the socket should be: nothing answers there and nothing can listen.
    const QString key = freshKey();
    const QDir runtime(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    ASSERT_TRUE(runtime.mkpath(key + QStringLiteral(".socket/x")));
    SingleInstance instance(key);
    EXPECT_FALSE(instance.becomePrimary());
    EXPECT_TRUE(instance.failure().contains(QStringLiteral("instância única")))
        << instance.failure().toStdString();
    EXPECT_TRUE(instance.failure().contains(key)) << instance.failure().toStdString();
    QDir(runtime.filePath(key + QStringLiteral(".socket"))).removeRecursively();
    removeLeftovers(key);
}
