// Saving together: W workstations (threads, each with its own connection to the server, as the
// program's data module makes it) save exams of both eyes for one patient at the same moment,
// N saves each; then one workstation alone on its embedded database does the same number.
// Prints saves per second, the median and the 95th percentile of one save, and the retries.
//
//   bench_clinic_saves [--stations 4] [--saves 25]
//
// After the server's run it prints what the server keeps: the transaction markers of
// MON$DATABASE (oldest interesting, oldest active, oldest snapshot, next) and the back versions
// of the patients' table (fbstat -r, the statistics tool), with four idle data modules attached all day as
// the workstations' programs are; and the same day again with one read-write read-committed transaction held
// open from its start (the way the idle transaction used to be).
//
// The server comes from tools/test-services.sh (LUMETRA_TEST_SERVICES_DIR/server.env and
// private/sysdba.password, or LUMETRA_TEST_FB_SERVER / LUMETRA_TEST_FB_PASSWORD).
#include "DatabaseSetup.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"
#include "newexam/ExamSave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace lumetra;

namespace {

struct Server
{
    QString base, password;
};

Server server()
{
    Server s{qEnvironmentVariable("LUMETRA_TEST_FB_SERVER"),
             qEnvironmentVariable("LUMETRA_TEST_FB_PASSWORD")};
    const QString dir =
        qEnvironmentVariable("LUMETRA_TEST_SERVICES_DIR", QStringLiteral("/tmp/lumetra-test-services"));
    if (s.base.isEmpty()) {
        QFile env(dir + QStringLiteral("/server.env"));
        if (env.open(QIODevice::ReadOnly))
            s.base = QString::fromUtf8(env.readAll()).section(u'=', 1).trimmed();
    }
    if (s.password.isEmpty()) {
        QFile secret(dir + QStringLiteral("/private/sysdba.password"));
        if (secret.open(QIODevice::ReadOnly))
            s.password = QString::fromUtf8(secret.readAll()).trimmed();
    }
    return s;
}

QString newServerDatabase(const Server& srv, const QString& prefix)
{
    const QString name =
        srv.base + u'/' + prefix + u'-' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    fb::CreateParams cp;
    cp.password = srv.password;
    createClinicalDatabase(name, cp);
    return name;
}

ConnectionSettings serverSettings(const Server& srv, const QString& name)
{
    ConnectionSettings s;
    s.serverName = name;
    s.password1 = srv.password;
    return s;
}

void dropServerDatabase(const Server& srv, const QString& name)
{
    try {
        fb::Connection c;
        c.attach(name, fb::AttachParams{QStringLiteral("SYSDBA"), srv.password});
        c.drop();
    } catch (const fb::DbError&) {
    }
}

class TickingClock : public ExamClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

NormalExamData exam(int patient, int doctor, int k)
{
    NormalExamData e;
    e.header.patientCode = patient;
    e.header.doctorCode = doctor;
    e.header.eye = k % 2 ? QStringLiteral("OS") : QStringLiteral("OD");
    e.indConf = 90;
    e.centroX = 320;
    e.centroY = 240;
    for (auto& row : e.matrizD)
        row.fill(43.5);
    for (auto& row : e.matrizM)
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = double(j) * 7.5;
    e.aneis.fill(32);
    return e;
}

struct Figures
{
    std::vector<double> ms;
    int failed = 0;
    double seconds = 0;
};

void report(const char* what, Figures f)
{
    std::sort(f.ms.begin(), f.ms.end());
    const auto at = [&](double q) {
        return f.ms.empty() ? 0.0 : f.ms[std::min(f.ms.size() - 1, size_t(q * double(f.ms.size())))];
    };
    std::printf("%-34s saves %4zu  failed %2d  %6.1f saves/s  median %6.1f ms  p95 %6.1f ms\n", what,
                f.ms.size(), f.failed, double(f.ms.size()) / f.seconds, at(0.5), at(0.95));
}

Figures run(const QString& name, const ConnectionSettings& settings, int stations, int saves,
            const QString& examsDir)
{
    int patient = 0, doctor = 0;
    {
        TDMPrincipal dm;
        dm.setConnectionSettings(settings);
        if (!dm.PSetDataBaseName(name))
            return {};
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Ana");
        doctor = TDMedicos(dm).InsertMedicos(m);
        PacienteDados p;
        p.Nome = QStringLiteral("Maria");
        patient = TDPacientes(dm).InsertPacientes(p, QDate::currentDate(), 0);
    }
    Figures all;
    std::mutex lock;
    std::atomic<int> ready{0};
    QElapsedTimer wall;
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
        threads.emplace_back([&, s] {
            TDMPrincipal dm;
            dm.setConnectionSettings(settings);
            dm.PSetDataBaseName(name);
            ExamSaveSettings es;
            es.examsDir = examsDir;
            es.saveCentral = es.saveLateral = false;
            TickingClock clock;
            ExamSaver saver(dm, es, clock);
            ++ready;
            while (ready < stations)
                std::this_thread::yield();
            for (int k = 0; k < saves; ++k) {
                QElapsedTimer t;
                t.start();
                const SaveResult r = saver.saveNormal(exam(patient, doctor, k + s));
                const double ms = double(t.nsecsElapsed()) / 1e6;
                std::lock_guard<std::mutex> g(lock);
                if (r.ok)
                    all.ms.push_back(ms);
                else if (++all.failed <= 3)
                    std::fprintf(stderr, "save failed: %s\n", qPrintable(r.failure));
            }
        });
    wall.start();
    for (auto& t : threads)
        t.join();
    all.seconds = double(wall.nsecsElapsed()) / 1e9;
    return all;
}

struct Markers
{
    qint64 oit = 0, oat = 0, ost = 0, next = 0;
};

Markers markers(const QString& name, const QString& password)
{
    Markers m;
    fb::Connection c;
    c.attach(name, fb::AttachParams{QStringLiteral("SYSDBA"), password});
    fb::Transaction t(c);
    fb::TransactionParams p;
    p.readOnly = true;
    t.start(p);
    fb::Statement st(t);
    st.prepare(QStringLiteral(
        "SELECT MON$OLDEST_TRANSACTION, MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT, MON$NEXT_TRANSACTION "
        "FROM MON$DATABASE"));
    st.execute();
    fb::Row row;
    if (st.fetch(row)) {
        m.oit = row.value(0).toLongLong();
        m.oat = row.value(1).toLongLong();
        m.ost = row.value(2).toLongLong();
        m.next = row.value(3).toLongLong();
    }
    st.closeCursor();
    t.commit();
    return m;
}

/// gstat -r of the patients' table: its line of total versions and the longest chain.
QString backVersions(const QString& name, const QString& password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    // Debian names the statistics tool fbstat.
    p.start(QStringLiteral("fbstat"),
            {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("PACIENTES"), name});
    if (!p.waitForFinished(60000))
        return QStringLiteral("fbstat did not answer");
    QStringList out;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n'))
        if (line.contains(QLatin1String("versions:")) ||
            line.contains(QLatin1String("Average version length")))
            out << line.trimmed();
    return out.isEmpty() ? QStringLiteral("(fbstat gave no figures)") : out.join(QStringLiteral("; "));
}

void day(const Server& srv, int stations, int saves, bool heldReadWrite, const QString& examsDir)
{
    const QString name = newServerDatabase(srv, QStringLiteral("dia"));
    const ConnectionSettings s = serverSettings(srv, name);
    {
        // The programs of the day, attached and idle between their own saves.
        std::vector<std::unique_ptr<TDMPrincipal>> idle;
        for (int k = 0; k < stations; ++k) {
            idle.push_back(std::make_unique<TDMPrincipal>());
            idle.back()->setConnectionSettings(s);
            idle.back()->PSetDataBaseName(name);
        }
        fb::Connection old;
        fb::Transaction oldTransaction(old);
        if (heldReadWrite) {
            old.attach(name, fb::AttachParams{QStringLiteral("SYSDBA"), srv.password});
            oldTransaction.start(fb::TransactionParams{});
        }
        const Figures f = run(name, s, stations, saves, examsDir);
        const Markers m = markers(name, srv.password);
        std::printf("%-44s %d saves; OIT %lld OAT %lld OST %lld next %lld (next - OAT %lld)\n    %s\n",
                    heldReadWrite ? "day with a read-write transaction held:"
                                  : "day with read-only idle transactions:",
                    int(f.ms.size()), m.oit, m.oat, m.ost, m.next, m.next - m.oat,
                    qPrintable(backVersions(name, srv.password)));
    }
    dropServerDatabase(srv, name);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("lumetra.*.info=false\nlumetra.*.debug=false"));
    int stations = 4, saves = 25;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--stations"))
            stations = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--saves"))
            saves = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const Server srv = server();
    if (!srv.base.isEmpty()) {
        const QString name = newServerDatabase(srv, QStringLiteral("bench"));
        const Figures f =
            run(name, serverSettings(srv, name), stations, saves, dir.filePath(QStringLiteral("servidor")));
        report(qPrintable(QStringLiteral("server, %1 workstations").arg(stations)), f);
        dropServerDatabase(srv, name);
        day(srv, stations, saves * 2, false, dir.filePath(QStringLiteral("dia1")));
        day(srv, stations, saves * 2, true, dir.filePath(QStringLiteral("dia2")));
    } else {
        std::printf("no test server (tools/test-services.sh start): server figures skipped\n");
    }
    const QString local = dir.filePath(QStringLiteral("DATABASE.GDB"));
    createClinicalDatabase(local);
    const Figures e = run(local, {}, 1, stations * saves, dir.filePath(QStringLiteral("embutido")));
    report("embedded, one workstation", e);
    return 0;
}
