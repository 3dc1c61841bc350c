// Figures for the clinical database at the size of a busy clinic after years of use.
//
//   bench_data_clinic                      all benchmarks
//   LUMETRA_BENCH_PATIENTS=20000 ...       a smaller clinic (cached separately)
//
// The first run generates the clinic in one transaction with prepared statements and keeps
// it under the build directory; every run works on a copy, so the insert benchmark never
// grows the cache.

#include "DatabaseCheck.h"
#include "DatabaseSetup.h"
#include "SearchPattern.h"
#include "UBJpeg.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDPacientes.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace lumetra;

namespace {

int patientsWanted()
{
    return qEnvironmentVariableIntValue("LUMETRA_BENCH_PATIENTS") > 0
               ? qEnvironmentVariableIntValue("LUMETRA_BENCH_PATIENTS")
               : 100000;
}

const QStringList kFirst = {
    QStringLiteral("Maria"),    QStringLiteral("José"),     QStringLiteral("Ana"),
    QStringLiteral("João"),     QStringLiteral("Antônio"),  QStringLiteral("Francisca"),
    QStringLiteral("Carlos"),   QStringLiteral("Paulo"),    QStringLiteral("Pedro"),
    QStringLiteral("Lucas"),    QStringLiteral("Luiz"),     QStringLiteral("Marcos"),
    QStringLiteral("Luís"),     QStringLiteral("Gabriel"),  QStringLiteral("Rafael"),
    QStringLiteral("Márcia"),   QStringLiteral("Daniel"),   QStringLiteral("Marcelo"),
    QStringLiteral("Bruno"),    QStringLiteral("Eduardo"),  QStringLiteral("Felipe"),
    QStringLiteral("Raimundo"), QStringLiteral("Rodrigo"),  QStringLiteral("Juliana"),
    QStringLiteral("Adriana"),  QStringLiteral("Patrícia"), QStringLiteral("Aline"),
    QStringLiteral("Sandra"),   QStringLiteral("Camila"),   QStringLiteral("Amanda"),
    QStringLiteral("Bruna"),    QStringLiteral("Jéssica"),  QStringLiteral("Letícia"),
    QStringLiteral("Júlia"),    QStringLiteral("Luciana"),  QStringLiteral("Vanessa"),
    QStringLiteral("Mariana"),  QStringLiteral("Gabriela"), QStringLiteral("Vera"),
    QStringLiteral("Vitória"),  QStringLiteral("Larissa"),  QStringLiteral("Cláudia"),
    QStringLiteral("Beatriz"),  QStringLiteral("Célia"),    QStringLiteral("Otávio"),
    QStringLiteral("Sérgio"),   QStringLiteral("Ícaro"),    QStringLiteral("Érica")};
const QStringList kLast = {
    QStringLiteral("Silva"),   QStringLiteral("Santos"),     QStringLiteral("Oliveira"),
    QStringLiteral("Souza"),   QStringLiteral("Rodrigues"),  QStringLiteral("Ferreira"),
    QStringLiteral("Alves"),   QStringLiteral("Pereira"),    QStringLiteral("Lima"),
    QStringLiteral("Gomes"),   QStringLiteral("Costa"),      QStringLiteral("Ribeiro"),
    QStringLiteral("Martins"), QStringLiteral("Carvalho"),   QStringLiteral("Almeida"),
    QStringLiteral("Lopes"),   QStringLiteral("Soares"),     QStringLiteral("Fernandes"),
    QStringLiteral("Vieira"),  QStringLiteral("Barbosa"),    QStringLiteral("Rocha"),
    QStringLiteral("Dias"),    QStringLiteral("Nascimento"), QStringLiteral("Andrade"),
    QStringLiteral("Moreira"), QStringLiteral("Nunes"),      QStringLiteral("Marques"),
    QStringLiteral("Machado"), QStringLiteral("Mendes"),     QStringLiteral("Freitas"),
    QStringLiteral("Cardoso"), QStringLiteral("Ramos"),      QStringLiteral("Gonçalves"),
    QStringLiteral("Araújo"),  QStringLiteral("Conceição"),  QStringLiteral("Simões")};

QString randomName(QRandomGenerator& rng)
{
    QString name =
        kFirst[rng.bounded(int(kFirst.size()))] + QLatin1Char(' ') + kLast[rng.bounded(int(kLast.size()))];
    if (rng.bounded(2))
        name += QLatin1Char(' ') + kLast[rng.bounded(int(kLast.size()))];
    return name.left(50);
}

// One transaction, prepared procedure calls: the way a data import would do it.
void generateClinic(const QString& path, int patients)
{
    QElapsedTimer timer;
    timer.start();
    createClinicalDatabase(path);
    fb::Connection c;
    c.attach(path, {});
    fb::Transaction tr(c);
    tr.start();
    QRandomGenerator rng(20261220);

    fb::Statement med(tr);
    med.prepare(QStringLiteral(
        "INSERT INTO MEDICOS (CODIGO, NOME, CRM) VALUES (GEN_ID(Codigo_Medicos, 1), :Nome, :Crm)"));
    for (int i = 1; i <= 12; ++i) {
        med.bind(QStringLiteral("Nome"), QStringLiteral("Dr. ") + randomName(rng));
        med.bind(QStringLiteral("Crm"), QStringLiteral("CRM %1").arg(10000 + i));
        med.execute();
    }

    fb::Statement pac(tr);
    pac.prepare(QStringLiteral(
        "Execute Procedure InsertPacientes :Nome,:Rg,:CPF,:Sexo,:EstadoCivil,:Conjuge,"
        ":DataNascimento,:Naturalidade,:NaturalidadeEstado,:Pai,:Mae,:Rua,:Complemento,:Bairro,"
        ":Cidade,:Estado,:Cep,:Fone,:Celular,:Convenio,:Profissao,:TipoSang,:DtCadastro,:TotalExames"));
    fb::Statement ult(tr);
    ult.prepare(
        QStringLiteral("Execute Procedure UpdateExamesPacientesByCodigo :Codigo,:UltimoExame,:TotalExames"));
    fb::Statement exa(tr);
    exa.prepare(
        QStringLiteral("Execute Procedure InsertExames :CodPaciente,:CodResp,:Data,:Hora,:Olho,:IndConf,"
                       ":TipoExame,:Backup,:Diag,:Observacao,:NumAneis,:TipoCone"));
    const int exams = patients * 4;
    int examsMade = 0;
    for (int p = 1; p <= patients; ++p) {
        pac.clearBindings();
        pac.bind(QStringLiteral("Nome"), randomName(rng));
        pac.bind(QStringLiteral("CPF"),
                 QString::number(rng.bounded(100000000, 999999999)) + QStringLiteral("00"));
        pac.bind(QStringLiteral("Sexo"), rng.bounded(2) ? QStringLiteral("F") : QStringLiteral("M"));
        pac.bind(QStringLiteral("DataNascimento"),
                 QDate(1930 + rng.bounded(85), 1 + rng.bounded(12), 1 + rng.bounded(28))
                     .toString(QStringLiteral("dd/MM/yyyy")));
        pac.bind(QStringLiteral("Cidade"), QStringLiteral("Campinas"));
        pac.bind(QStringLiteral("Estado"), QStringLiteral("SP"));
        pac.bind(QStringLiteral("Convenio"), QStringLiteral("Particular"));
        pac.bind(QStringLiteral("DtCadastro"), QDate(2010, 1, 1).addDays(rng.bounded(5800)));
        pac.bind(QStringLiteral("TotalExames"), 0);
        pac.execute();
        // Exams: 0..8 per patient, 4 on average, until the clinic has its 400 000.
        const int n = p == patients ? exams - examsMade : qMin(exams - examsMade, int(rng.bounded(9)));
        QDate day = QDate(2010, 1, 1).addDays(rng.bounded(5000));
        QString last;
        for (int e = 0; e < n; ++e) {
            const QString olho = e % 2 ? QStringLiteral("OS") : QStringLiteral("OD");
            const QTime hora(8 + rng.bounded(10), rng.bounded(60), rng.bounded(60));
            exa.bind(QStringLiteral("CodPaciente"), p);
            exa.bind(QStringLiteral("CodResp"), 1 + rng.bounded(12));
            exa.bind(QStringLiteral("Data"), day);
            exa.bind(QStringLiteral("Hora"), hora);
            exa.bind(QStringLiteral("Olho"), olho);
            exa.bind(QStringLiteral("IndConf"), 70.0 + rng.bounded(30.0));
            exa.bind(QStringLiteral("TipoExame"),
                     rng.bounded(20) ? QStringLiteral("T") : QStringLiteral("O"));
            // Nine in ten are backed up; the rest wait for the next backup.
            exa.bind(QStringLiteral("Backup"),
                     rng.bounded(10) ? QStringLiteral("CD%1").arg(day.year()) : QString(QLatin1String("")));
            exa.bind(QStringLiteral("Diag"), QString(QLatin1String("")));
            exa.bind(QStringLiteral("Observacao"), QString(QLatin1String("")));
            exa.bind(QStringLiteral("NumAneis"), 32);
            exa.bind(QStringLiteral("TipoCone"), QStringLiteral("2"));
            exa.execute();
            last = olho + QStringLiteral(" - ") + day.toString(QStringLiteral("dd/MM/yyyy")) +
                   QLatin1Char(' ') + hora.toString(QStringLiteral("HH:mm:ss"));
            if (e % 2)
                day = day.addDays(30 + rng.bounded(300));
        }
        examsMade += n;
        if (n > 0) {
            ult.bind(QStringLiteral("Codigo"), p);
            ult.bind(QStringLiteral("UltimoExame"), last);
            ult.bind(QStringLiteral("TotalExames"), n);
            ult.execute();
        }
    }
    tr.commit();
    c.detach();
    std::fprintf(stderr, "generated %d patients and %d exams in %.1f s\n", patients, examsMade,
                 timer.elapsed() / 1000.0);
}

struct Clinic
{
    QString cached;
    QString working;
    std::unique_ptr<TDMPrincipal> dm;
};

Clinic& clinic()
{
    static Clinic c = [] {
        Clinic k;
        const int patients = patientsWanted();
        QDir().mkpath(QStringLiteral(LUMETRA_BENCH_CACHE_DIR));
        k.cached = QStringLiteral(LUMETRA_BENCH_CACHE_DIR "/clinic-%1.gdb").arg(patients);
        if (!QFile::exists(k.cached)) {
            const QString partial = k.cached + QStringLiteral(".partial");
            QFile::remove(partial);
            generateClinic(partial, patients);
            QFile::rename(partial, k.cached);
        }
        k.working = QStringLiteral(LUMETRA_BENCH_CACHE_DIR "/clinic-run.gdb");
        QFile::remove(k.working);
        QFile::copy(k.cached, k.working);
        k.dm = std::make_unique<TDMPrincipal>();
        if (!k.dm->PSetDataBaseName(k.working))
            std::fprintf(stderr, "cannot open %s\n", qPrintable(k.working));
        return k;
    }();
    return c;
}

// The browser's incremental search: one query per keystroke, the first screenful read.
void BM_NameSearchPerKeystroke(benchmark::State& state)
{
    TDMPrincipal& dm = *clinic().dm;
    const QStringList prefixes = {QStringLiteral("M"),      QStringLiteral("MA"),    QStringLiteral("MAR"),
                                  QStringLiteral("MARI"),   QStringLiteral("MARIA"), QStringLiteral("MARIA "),
                                  QStringLiteral("MARIA S")};
    DataSet& q = dm.IBQueryPacientes;
    q.setSql(
        QStringLiteral("SELECT * FROM PACIENTES WHERE UPPER(NOME) STARTING WITH :Nome ORDER BY UPPER(NOME)"));
    int i = 0;
    for (auto _ : state) {
        q.setParam(QStringLiteral("Nome"), prefixes[i++ % prefixes.size()]);
        q.open();
        q.fetchMore(30);
        benchmark::DoNotOptimize(q.fetchedCount());
    }
    state.SetLabel("one keystroke, 30 rows shown");
}
BENCHMARK(BM_NameSearchPerKeystroke)->Unit(benchmark::kMillisecond);

// The same search written with LIKE and a trailing wildcard, for comparison.
void BM_NameSearchLike(benchmark::State& state)
{
    TDMPrincipal& dm = *clinic().dm;
    const QStringList prefixes = {QStringLiteral("M%"), QStringLiteral("MA%"), QStringLiteral("MAR%"),
                                  QStringLiteral("MARI%")};
    DataSet& q = dm.IBQueryBuscaPac;
    q.setSql(QStringLiteral("SELECT * FROM PACIENTES WHERE UPPER(NOME) LIKE :Nome ORDER BY NOME"));
    int i = 0;
    for (auto _ : state) {
        q.setParam(QStringLiteral("Nome"), prefixes[i++ % prefixes.size()]);
        q.open();
        q.fetchMore(30);
        benchmark::DoNotOptimize(q.fetchedCount());
    }
}
BENCHMARK(BM_NameSearchLike)->Unit(benchmark::kMillisecond);

// The windows' search condition for typed text: arg 0 "starting with" (as the browser
// searches), arg 1 "containing".
void BM_NameSearchPattern(benchmark::State& state)
{
    TDMPrincipal& dm = *clinic().dm;
    const QStringList typed = {QStringLiteral("m"),      QStringLiteral("ma"),    QStringLiteral("mar"),
                               QStringLiteral("mari"),   QStringLiteral("maria"), QStringLiteral("maria "),
                               QStringLiteral("maria s")};
    const bool containing = state.range(0) == 1;
    DataSet& q = dm.IBQueryBuscaPac;
    int i = 0;
    for (auto _ : state) {
        const QString text = typed[i++ % typed.size()];
        const SearchPattern p =
            containing ? SearchPattern::containing(text, 50) : SearchPattern::startingWith(text, 50);
        q.setSql(QStringLiteral("SELECT * FROM PACIENTES WHERE ") +
                 p.condition(QStringLiteral("NOME"), QStringLiteral("Nome")) + QStringLiteral(" ORDER BY ") +
                 SearchPattern::collated(QStringLiteral("NOME")));
        q.setParam(QStringLiteral("Nome"), p.value());
        q.open();
        q.fetchMore(30);
        benchmark::DoNotOptimize(q.fetchedCount());
    }
    state.SetLabel(containing ? "containing, 30 rows shown" : "starting with, 30 rows shown");
}
BENCHMARK(BM_NameSearchPattern)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PatientExamList(benchmark::State& state)
{
    TDMPrincipal& dm = *clinic().dm;
    const int patients = patientsWanted();
    QRandomGenerator rng(7);
    DataSet& q = dm.IBQueryExames;
    q.setSql(
        QStringLiteral("SELECT * FROM EXAMES WHERE CODPACIENTE = :CodPaciente ORDER BY DATA, HORA, OLHO"));
    for (auto _ : state) {
        q.setParam(QStringLiteral("CodPaciente"), 1 + rng.bounded(patients));
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
    }
}
BENCHMARK(BM_PatientExamList)->Unit(benchmark::kMicrosecond);

// What the backup run reads: the count, then a walk over every exam not backed up.
void BM_ExamsWithoutBackup(benchmark::State& state)
{
    TDMPrincipal& dm = *clinic().dm;
    TDExames exames(dm);
    int walked = 0;
    for (auto _ : state) {
        const int count = exames.CountExamesSemBackup();
        exames.CursorExames(QStringLiteral("Backup"), QString(QLatin1String("")), QStringLiteral("SELECT"));
        walked = 0;
        while (!exames.CursorEof()) {
            benchmark::DoNotOptimize(exames.CursorCodigo());
            ++walked;
            exames.CursorExames({}, {}, QStringLiteral("Next"));
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["exams"] = walked;
}
BENCHMARK(BM_ExamsWithoutBackup)->Unit(benchmark::kMillisecond);

QByteArray captureBmp()
{
    QImage image(640, 480, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = (int(std::hypot(x - 320, y - 240)) / 7) % 2 ? 220 : 30;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The save step of the new exam wizard: the exam row, both images, the patient's totals;
// each write commits and reopens the data module's tables.
void BM_InsertExamWithImages(benchmark::State& state)
{
    TDMPrincipal& dm = *clinic().dm;
    TDExames exames(dm);
    TDArquivos arquivos(dm);
    TDPacientes pacientes(dm);
    const QByteArray bmp = captureBmp();
    QRandomGenerator rng(11);
    const int patients = patientsWanted();
    for (auto _ : state) {
        const int p = 1 + rng.bounded(patients);
        const JpegImage central = TBJpeg::BitmapToJpeg(bmp, 85);
        const JpegImage lateral = TBJpeg::BitmapToJpeg(bmp, 85);
        exames.InsertExames(p, 1, QDate::currentDate(), QTime::currentTime(), QStringLiteral("OD"), 91.0,
                            QStringLiteral("T"), QString(QLatin1String("")), QString(QLatin1String("")),
                            QString(QLatin1String("")), 32, QStringLiteral("2"));
        const int codigo = exames.LastCodigoExames();
        arquivos.InsertArquivos(codigo, central.data, lateral.data);
        pacientes.UpdateExamesPacientesByCodigo(p, QStringLiteral("OD - hoje"),
                                                pacientes.SelectTotalExamesByCodigo(p) + 1);
    }
}
BENCHMARK(BM_InsertExamWithImages)->Unit(benchmark::kMillisecond);

void BM_BitmapToJpeg640x480(benchmark::State& state)
{
    const QByteArray bmp = captureBmp();
    for (auto _ : state)
        benchmark::DoNotOptimize(TBJpeg::BitmapToJpeg(bmp, 85));
}
BENCHMARK(BM_BitmapToJpeg640x480)->Unit(benchmark::kMillisecond);

} // namespace

// The start-up's look at the database before anything is written: the file check (every
// page's header, the system tables' record index) and the read of the system tables, beside
// the whole open they are part of.
void BM_DatabaseFileCheck(benchmark::State& state)
{
    const QString path = clinic().working;
    clinic().dm->PDesconectionDataBase();
    for (auto _ : state)
        benchmark::DoNotOptimize(checkDatabaseFile(path).fault);
    state.SetLabel(QStringLiteral("%1 MB").arg(QFileInfo(path).size() >> 20).toStdString());
}
BENCHMARK(BM_DatabaseFileCheck)->Unit(benchmark::kMillisecond);

void BM_OpenWithChecks(benchmark::State& state)
{
    TDMPrincipal dm;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dm.PSetDataBaseName(clinic().working));
        dm.PDesconectionDataBase();
    }
    state.SetLabel("PSetDataBaseName: file check, attach, system tables, tables opened");
}
BENCHMARK(BM_OpenWithChecks)->Unit(benchmark::kMillisecond);

void BM_SystemTablesRead(benchmark::State& state)
{
    fb::Connection c;
    c.attach(clinic().working, fb::AttachParams{});
    for (auto _ : state)
        benchmark::DoNotOptimize(checkSystemTables(c, clinic().working).fault);
    c.detach();
}
BENCHMARK(BM_SystemTablesRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
