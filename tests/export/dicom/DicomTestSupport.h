#pragma once
// Shared by the DICOM tests: the workstation with its database (made by the versioned
// upgrade, so with the worklist columns and the database identity), measured exams of the simulated
// instrument, free ports of the range the DICOM peers may take, and the peers themselves (storescp, wlmscpfs,
// Orthanc) started on loopback.
#include "InstrumentTestSupport.h"

#include "DatabaseSetup.h"
#include "UBExamFiles.h"
#include "UBIniSettings.h"
#include "UBJpeg.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetra::testing {

/// A port of 41000..41099 nobody listens on now (the peers of these tests take their ports
/// there, so that parallel runs of other suites never meet them).
inline int freeDicomPort()
{
    const int start = int(QRandomGenerator::global()->bounded(100));
    for (int i = 0; i < 100; ++i) {
        const int port = 41000 + (start + i) % 100;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return 0;
}

/// A port of the range held (bound, never listening) for the test's life: connections to it
/// are refused, and no other peer of a parallel test can take it meanwhile.
class ClosedPort
{
public:
    ClosedPort()
    {
        const int start = int(QRandomGenerator::global()->bounded(100));
        for (int i = 0; i < 100 && port == 0; ++i) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(41000 + (start + i) % 100));
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                port = 41000 + (start + i) % 100;
            else
                ::close(m_fd);
        }
    }
    ~ClosedPort()
    {
        if (port)
            ::close(m_fd);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int port = 0;

private:
    int m_fd = -1;
};

/// Waits until something accepts connections on the port.
inline bool waitForPort(int port, int timeout_ms = 15000)
{
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

/// A peer process started by the test and stopped (by its own id) at the end.
class PeerProcess
{
public:
    ~PeerProcess() { stop(); }
    bool start(const QString& program, const QStringList& arguments, int port)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000) && waitForPort(port);
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
};

/// A workstation directory with its settings file and a new clinical database.
class DicomWorkstation
{
public:
    explicit DicomWorkstation(const QString& root) : m_root(root)
    {
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        ini = m_root + QStringLiteral("/VK1200.ini");
        QFile out(ini);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.readAll().replace("@STAGE@", m_root.toLocal8Bit()));
        out.close();
        settings.setProgramDir(m_root);
        settings.setFileNameOverride(ini);
        settings.LoadAll();
        QDir().mkpath(settings.databaseDir());
        createClinicalDatabase(settings.databaseDir() + QStringLiteral("/DATABASE.GDB"));
        dm.loadConnectionSettings(m_root);
        EXPECT_TRUE(dm.PSetDataBaseName(settings.databaseDir() + QStringLiteral("/DATABASE.GDB")));
        MedicoDados doctor;
        doctor.Nome = QStringLiteral("Dra. Ana Lúcia Prado");
        doctorCode = TDMedicos(dm).InsertMedicos(doctor);
    }

    void setDicom(const QString& key, const QString& value)
    {
        settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), key, value);
    }

    int addPatient(const QString& name, const QString& sex, const QString& birth)
    {
        PacienteDados p;
        p.Nome = name;
        p.Sexo = sex;
        p.DataNascimento = birth;
        return TDPacientes(dm).InsertPacientes(p, QDate(2026, 12, 1), 0);
    }

    /// One exam of the eye measured by the simulated instrument, stored with its files and its
    /// central image as the wizard stores them.
    int addExam(sim::PipelineRunner& run, int patient, const sim::ModelEye& eye, bool right,
                const QTime& time)
    {
        EXPECT_TRUE(run.setEye(eye));
        const QByteArray central = run.capture(right ? LUMETRA_EYE_RIGHT : LUMETRA_EYE_LEFT);
        const sim::ProcessedExam exam = run.process(central);
        EXPECT_EQ(exam.result, 1);
        const int code = TDExames(dm).InsertExames(patient, doctorCode, QDate(2026, 12, 20), time,
                                                   right ? QStringLiteral("OD") : QStringLiteral("OS"),
                                                   exam.indConf, QStringLiteral("T"), QString(), QString(),
                                                   QString(), 32, QStringLiteral("4"));
        ExamFileContext ctx;
        ctx.examsDir = settings.examsDir();
        GravaArquivoD(ctx, patient, code, exam.d);
        GravaArquivoM(ctx, patient, code, exam.m);
        GravaArquivoA(ctx, patient, code, exam.aneis, exam.centroX, exam.centroY, exam.aux);
        TDArquivos(dm).InsertArquivos(code, TBJpeg::BitmapToJpeg(central, 90).data, QByteArray());
        return code;
    }

    QString ini;
    TBIniSettings settings;
    TDMPrincipal dm;
    int doctorCode = 0;

private:
    QString m_root;
};

} // namespace lumetra::testing
