#include "Road.h"

#include "ScreenGrab.h"
#include "XvfbServer.h"

#include "DataSet.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>

namespace lumetra::road {

namespace {

struct Stage
{
    QString step;
    StageCheck check;
    StageCheck prepare = nullptr;
};

std::multimap<int, Stage>& stages()
{
    static std::multimap<int, Stage> registered;
    return registered;
}

const char* const kQueryTest = "RoadDatabase.DISABLED_Query";

QString argv0;

} // namespace

StageRegistration::StageRegistration(int order, const char* step, StageCheck check)
{
    stages().emplace(order, Stage{QString::fromLatin1(step), check});
}

StageRegistration::StageRegistration(int order, const char* step, StageCheck prepare, StageCheck check)
{
    stages().emplace(order, Stage{QString::fromLatin1(step), check, prepare});
}

QString Road::path(const QString& relative) const
{
    return QDir(workstation).filePath(relative);
}

int Road::run(const QString& step, QString* output, int timeoutSeconds) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LUMETRA_TEST_MARKER", "1");
    env.insert("LUMETRA_WORKSTATION_DIR", workstation);
    // One key per road, so that two roads on one machine never take each other for the running
    // program; the stages of one road run one after the other.
    static const QString instanceKey =
        QStringLiteral("lumetra-road-") + QUuid::createUuid().toString(QUuid::Id128);
    env.insert("LUMETRA_INSTANCE_KEY", instanceKey);
    env.insert("XDG_CONFIG_HOME", path("config"));
    env.insert("LUMETRA_TEST_DRIVER", QStringLiteral(LUMETRA_ROAD_DRIVER));
    env.insert("LUMETRA_TEST_DRIVER_STEP", step);
    env.insert("LUMETRA_ROAD_SCRATCH", scratch);
    env.insert("LUMETRA_ROAD_SHOTS", shots);
    env.insert("LUMETRA_ROAD_SHOT_PREFIX", stageName);
    env.remove("LUMETRA_CONSOLE_MESSAGES"); // the road sees the message boxes a user sees
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(stage + QStringLiteral("/lumetra"), {});
    if (!p.waitForStarted(20000)) {
        if (output)
            *output = p.errorString();
        return -1;
    }
    const bool ended = p.waitForFinished(timeoutSeconds * 1000);
    if (!ended)
        p.kill(), p.waitForFinished(5000);
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    if (!ended)
        return -2;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

QStringList Road::query(const QString& sql) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMETRA_ROAD_QUERY_WORKSTATION", workstation);
    env.insert("LUMETRA_ROAD_QUERY_SQL", sql);
    p.setProcessEnvironment(env);
    p.start(argv0, {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=") + kQueryTest});
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "query did not end: " << sql.toStdString();
        return {};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0) {
        ADD_FAILURE() << "query failed: " << sql.toStdString() << "\n"
                      << out.toStdString() << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList rows;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("ROW\t")))
            rows << line.mid(4);
    return rows;
}

QString Road::scalar(const QString& sql) const
{
    const QStringList rows = query(sql);
    return rows.isEmpty() ? QString() : rows.first().section(QLatin1Char('\t'), 0, 0);
}

int Road::cli(const QStringList& args, QString* out, QString* err, int timeoutSeconds) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMETRA_WORKSTATION_DIR", workstation);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workstation);
    p.start(path("lumetra-cli"), args);
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        p.kill(), p.waitForFinished(5000);
        if (err)
            *err = QStringLiteral("lumetra-cli did not end");
        return -2;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

QStringList Road::stageShots() const
{
    QStringList files;
    for (const QFileInfo& f :
         QDir(shots).entryInfoList({stageName + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        files << f.absoluteFilePath();
    return files;
}

namespace {

/// Links the built programs and modules into a workstation directory and provisions it as the
/// set-up script does: settings, database, connection settings, backup settings. The examples
/// are copied from the staged workstation (making them again takes a minute).
bool provisionWorkstation(const QString& stage, const QString& ws, QString* why)
{
    QDir().mkpath(ws);
    auto link = [&](const QString& rel) {
        const QString target = QDir(ws).filePath(rel);
        QFile::remove(target);
        return QFile::link(QDir(stage).filePath(rel), target);
    };
    for (const QString& rel : {QStringLiteral("lumetra-cli"), QStringLiteral("ViruZere.so")})
        if (!QFileInfo::exists(QDir(ws).filePath(rel)) && !link(rel)) {
            *why = QStringLiteral("cannot link ") + rel;
            return false;
        }
    for (const QString& dir : {QStringLiteral("Modulos"), QStringLiteral("Mapas")}) {
        QDir().mkpath(QDir(ws).filePath(dir));
        for (const QFileInfo& f : QDir(QDir(stage).filePath(dir)).entryInfoList(QDir::Files)) {
            const QString rel = dir + QLatin1Char('/') + f.fileName();
            if (QFileInfo::exists(QDir(ws).filePath(rel)))
                continue;
            // Modules are linked; their settings are the workstation's own copies.
            const bool ok = f.suffix() == QLatin1String("so")
                                ? link(rel)
                                : QFile::copy(f.absoluteFilePath(), QDir(ws).filePath(rel));
            if (!ok) {
                *why = QStringLiteral("cannot place ") + rel;
                return false;
            }
        }
    }
    QDir().mkpath(QDir(ws).filePath("Exemplos"));
    for (const QFileInfo& f : QDir(QDir(stage).filePath("Exemplos")).entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), QDir(ws).filePath(QStringLiteral("Exemplos/") + f.fileName()));
    // Backup.ini names this workstation's own state file: provisioning writes it afresh.
    QFile::remove(QDir(ws).filePath("Modulos/Backup.ini"));

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral(LUMETRA_SOURCE_DIR "/tools/provision.sh"), ws});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        *why = QStringLiteral("provisioning failed: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

QStringList wantedSteps()
{
    const QString only = qEnvironmentVariable("LUMETRA_ROAD_STEPS");
    return only.isEmpty() ? QStringList() : only.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

} // namespace lumetra::road

using namespace lumetra;
using namespace lumetra::road;

// The day at the clinic, stage by stage, each a run of the program. A stage that fails stops the
// road: the later ones need what it should have left.
TEST(ClinicDay, Road)
{
    test::XvfbServer x(QStringLiteral("1280x1024x24"), test::WindowManager::IfInstalled);
    const bool ci = qEnvironmentVariable("CI") == QLatin1String("true");
    if (!x.started()) {
        if (ci)
            FAIL() << "no X server (Xvfb) in CI";
        GTEST_SKIP() << "no X server (Xvfb)";
    }
    if (ci && x.windowManager().isEmpty())
        FAIL() << "no window manager (openbox) in CI";

    Road road;
    road.stage = QStringLiteral(LUMETRA_STAGE_DIR);
    road.display = x.display();
    QTemporaryDir fresh;
    const QString kept = qEnvironmentVariable("LUMETRA_ROAD_WORKSTATION");
    road.workstation = kept.isEmpty() ? fresh.filePath("estacao") : QDir(kept).absolutePath();
    road.scratch = kept.isEmpty() ? fresh.filePath("saida") : QDir(kept).absoluteFilePath("saida");
    QDir().mkpath(road.scratch);
    road.shots =
        qEnvironmentVariable("LUMETRA_ROAD_SHOTS",
                             qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral("test-artifacts")) +
                                 QStringLiteral("/road"));
    QDir().mkpath(road.shots);

    QString why;
    ASSERT_TRUE(provisionWorkstation(road.stage, road.workstation, &why)) << why.toStdString();

    const QStringList only = wantedSteps();
    ASSERT_FALSE(stages().empty());
    for (const auto& [order, s] : stages()) {
        if (!only.isEmpty() && !only.contains(s.step))
            continue;
        road.stageName = QStringLiteral("%1-%2").arg(order, 2, 10, QLatin1Char('0')).arg(s.step);
        for (const QString& old : road.stageShots())
            QFile::remove(old);
        SCOPED_TRACE(road.stageName.toStdString());
        if (s.prepare) {
            s.prepare(road);
            if (HasFailure())
                break;
        }
        QElapsedTimer clock;
        clock.start();
        QString output;
        const int code = road.run(s.step, &output);
        ASSERT_EQ(code, 0) << "stage " << road.stageName.toStdString() << " (exit " << code << "):\n"
                           << output.toStdString();
        std::printf("[ stage %s: %.1f s ]\n%s", qPrintable(road.stageName), clock.elapsed() / 1000.0,
                    qPrintable(output));
        // Every stage shows its windows: at least one picture, none of them blank.
        const QStringList pictures = road.stageShots();
        EXPECT_FALSE(pictures.isEmpty()) << "no screenshot from " << road.stageName.toStdString();
        for (const QString& file : pictures) {
            QImage shot(file);
            EXPECT_TRUE(test::looksPainted(shot)) << "blank screenshot " << file.toStdString();
        }
        clock.restart();
        s.check(road);
        std::printf("[ check %s: %.1f s ]\n", qPrintable(road.stageName), clock.elapsed() / 1000.0);
        if (HasFailure())
            break;
    }
}

// Runs one query for Road::query in a process of its own (embedded Firebird keeps a database
// open in the process that attached it).
TEST(RoadDatabase, DISABLED_Query)
{
    const QString ws = qEnvironmentVariable("LUMETRA_ROAD_QUERY_WORKSTATION");
    ASSERT_FALSE(ws.isEmpty());
    TBIniSettings settings;
    settings.setProgramDir(ws);
    settings.setFileNameOverride(QDir(ws).filePath("VK1200.ini"));
    settings.LoadAll();
    TDMPrincipal dm;
    dm.loadConnectionSettings(ws);
    ASSERT_TRUE(dm.PSetDataBaseName(settings.databaseDir() + QStringLiteral("/DATABASE.GDB")));
    DataSet q(dm.IBTransaction);
    q.setSql(qEnvironmentVariable("LUMETRA_ROAD_QUERY_SQL"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QStringList columns;
        for (int c = 0; c < q.fieldCount(); ++c)
            columns << q.value(q.fieldName(c)).toString();
        std::printf("ROW\t%s\n", columns.join(QLatin1Char('\t')).toUtf8().constData());
    }
}

int main(int argc, char** argv)
{
    lumetra::road::argv0 = QString::fromLocal8Bit(argv[0]);
    QCoreApplication app(argc, argv);
    lumetra::road::argv0 = QCoreApplication::applicationFilePath();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
