#pragma once
// A temporary workstation for the report tests: an embedded clinical database with doctors and
// a patient, exam and report directories, and exams whose files hold a model cornea (a sphere
// or a toric surface at a given axis) written with the program's own writers.
#include "../../data/DbTestSupport.h"

#include "report/ReportContext.h"
#include "report/ReportEnvironment.h"

#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace lumetra::test {

inline void ensureWidgetsApp()
{
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

/// Power on meridian i (degrees) of a toric cornea: Kflat + (Ksteep - Kflat) cos^2(i - steep axis).
inline double toricPower(int meridian, double ksteep, double kflat, int steepAxis)
{
    const double a = (meridian - steepAxis) * M_PI / 180.0;
    return kflat + (ksteep - kflat) * std::cos(a) * std::cos(a);
}

class ReportWorkstation
{
public:
    explicit ReportWorkstation(Backend backend = Backend::Embedded) : db(backend)
    {
        ensureWidgetsApp();
        dm = db.connect();
        examsDir = dir.filePath(QStringLiteral("Exames"));
        reportsDir = dir.filePath(QStringLiteral("Laudos"));
        rootDir = dir.path();
        QDir().mkpath(examsDir);
        QDir().mkpath(reportsDir);
        MedicoDados a, b;
        a.Nome = QStringLiteral("Dra. Ana Lima");
        b.Nome = QStringLiteral("Dr. Bruno Reis");
        doctorA = TDMedicos(*dm).InsertMedicos(a);
        doctorB = TDMedicos(*dm).InsertMedicos(b);
        PacienteDados p;
        p.Nome = QStringLiteral("Maria da Silva");
        patient = TDPacientes(*dm).InsertPacientes(p, QDate(2024, 1, 1), 0);
    }

    /// An exam row and its files: ring j at j x 12 image units, the power of each meridian
    /// from the toric model (a sphere when ksteep == kflat).
    int addExam(const QString& eye, const QDateTime& when, double ksteep, double kflat, int steepAxis,
                int doctor = 0)
    {
        const int code = TDExames(*dm).InsertExames(patient, doctor ? doctor : doctorA, when.date(),
                                                    when.time(), eye, 0.9, QStringLiteral("T"), QString(),
                                                    QString(), QString(), 32, QStringLiteral("4"));
        TMatrizAngAnel d{}, m{};
        TMatrizAng n{};
        for (int i = 0; i < kMeridians; ++i) {
            n[i] = 32;
            for (int j = 0; j < kRingColumns; ++j) {
                d[i][j] = toricPower(i, ksteep, kflat, steepAxis);
                m[i][j] = j * 12.0;
            }
        }
        const ExamFileContext ctx{examsDir, reportsDir, 32};
        GravaArquivoD(ctx, patient, code, d);
        GravaArquivoM(ctx, patient, code, m);
        GravaArquivoA(ctx, patient, code, n, 320, 240, TAuxiliares{});
        return code;
    }

    report::ReportEnvironment environment()
    {
        report::ReportEnvironment env;
        env.dm = dm.get();
        env.exam = &exam;
        env.examsDir = examsDir;
        env.reportsDir = reportsDir;
        env.rootDir = rootDir;
        env.clinicName = QStringLiteral("Clínica Visão Clara");
        env.clinicAddress = QStringLiteral("Rua das Flores, 100");
        env.clinicCityState = QStringLiteral("Campinas - SP");
        env.clinicPhone = QStringLiteral("(19) 3333-4444");
        return env;
    }

    std::unique_ptr<report::DatabaseReportContext> context(int doctor)
    {
        return std::make_unique<report::DatabaseReportContext>(*dm, patient, doctor);
    }

    int reportRows()
    {
        return dm->selectValue(QStringLiteral("SELECT COUNT(*) FROM LAUDOS"), {}, QStringLiteral("COUNT"))
            .toInt();
    }
    QStringList reportFiles() const
    {
        QStringList out;
        QDir d(reportsDir + QStringLiteral("/") + QString::number(patient));
        for (const QString& f : d.entryList(QDir::Files))
            out << f;
        return out;
    }

    QTemporaryDir dir;
    TestDatabase db;
    std::unique_ptr<TDMPrincipal> dm;
    TBMapOperation exam;
    QString examsDir, reportsDir, rootDir;
    int doctorA = 0, doctorB = 0, patient = 0;
};

} // namespace lumetra::test
