// The browser's reads and writes on a real database: the filter entries, the patient and exam
// lists, the search modes (embedded and on the loopback server), the picker's choice by code,
// and the deletion of exams and patients as one unit of work with the files after it.
#include "ClinicFixture.h"

#include "browser/BrowserData.h"
#include "browser/PatientPicker.h"

#include "MessageService.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

QList<int> codes(DataSet& ds, const QString& column = QStringLiteral("CODIGO"))
{
    QList<int> out;
    for (; !ds.isEmpty() && !ds.eof(); ds.next())
        out << ds.asInteger(column);
    return out;
}

QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

QList<int> run(TDMPrincipal& dm, const BrowserQuery& q, const QString& column = QStringLiteral("CODIGO"))
{
    DataSet& ds = dm.IBQueryBuscaPac;
    openBrowserQuery(ds, q);
    QList<int> out = codes(ds, column);
    ds.close();
    return out;
}

// A doctor pair and patients chosen to catch the name traps: one name the prefix of another,
// two patients of one name, accents, an apostrophe, a wildcard in a name.
struct SearchClinic
{
    explicit SearchClinic(Backend backend) : clinic(backend)
    {
        ana = clinic.doctor(QStringLiteral("Dra. Ana"));
        bruno = clinic.doctor(QStringLiteral("Dr. Bruno"));
        maria = clinic.patient(QStringLiteral("Maria Silva"), QStringLiteral("12.345-X"));
        mariaSantos = clinic.patient(QStringLiteral("Maria Silva Santos"), QStringLiteral("99887"));
        mariaTwin = clinic.patient(QStringLiteral("Maria Silva"), QStringLiteral("55555"));
        erica = clinic.patient(QStringLiteral("Érica Lima"));
        davila = clinic.patient(QStringLiteral("Pedro D'Ávila"));
        percent = clinic.patient(QStringLiteral("Loja 50 % Silva"));
        joao = clinic.patient(QStringLiteral("joão souza"));
        e1 = clinic.exam(maria, ana, QDate(2024, 1, 2), QTime(9, 0, 0), QStringLiteral("OD"),
                         QStringLiteral("T"), QStringLiteral("Ceratocone incipiente"),
                         QStringLiteral("retorno em 6 meses"));
        e2 = clinic.exam(maria, bruno, QDate(2024, 1, 2), QTime(9, 0, 0), QStringLiteral("OS"));
        e3 = clinic.exam(mariaSantos, bruno, QDate(2024, 2, 2), QTime(9, 0, 0), QStringLiteral("OD"),
                         QStringLiteral("O"), QStringLiteral("astigmatismo; suspeita de ceratocone"));
        e4 = clinic.exam(erica, ana, QDate(2024, 3, 2), QTime(9, 0, 0), QStringLiteral("OS"),
                         QStringLiteral("T"), {}, QStringLiteral("Usa lente 100%"));
    }
    Clinic clinic;
    int ana, bruno, maria, mariaSantos, mariaTwin, erica, davila, percent, joao, e1, e2, e3, e4;
};

class BrowserSearch : public ::testing::TestWithParam<Backend>
{
};

} // namespace

TEST_P(BrowserSearch, ModesFindTheRightPatients)
{
    if (GetParam() == Backend::Server) {
        const ServerInfo info = serverInfo();
        LUMETRA_REQUIRE_SERVER(info);
    }
    SearchClinic c(GetParam());
    TDMPrincipal& dm = c.clinic.dm();
    const DoctorFilter todos = DoctorFilter::todos();
    const DoctorFilter ana = DoctorFilter::doctor(c.ana, QStringLiteral("Dra. Ana"));
    struct Case
    {
        const char* name;
        SearchMode mode;
        QString text;
        DoctorFilter doctor;
        QList<int> expected; // in the order the panel lists them (by name)
        bool ordered;
    };
    const QList<Case> cases = {
        {"first name, any case",
         SearchMode::FirstName,
         QStringLiteral("maria silva"),
         todos,
         {c.maria, c.mariaTwin, c.mariaSantos},
         false},
        {"first name, accented", SearchMode::FirstName, QStringLiteral("é"), todos, {c.erica}, true},
        {"first name, lower-case name", SearchMode::FirstName, QStringLiteral("JOÃO"), todos, {c.joao}, true},
        {"first name, the doctor's patients",
         SearchMode::FirstName,
         QStringLiteral("mar"),
         ana,
         {c.maria},
         true},
        {"first name, patients without exams",
         SearchMode::FirstName,
         QString(),
         DoctorFilter::semExames(),
         {c.mariaTwin, c.davila, c.percent, c.joao},
         false},
        {"first name, a wildcard is a character",
         SearchMode::FirstName,
         QStringLiteral("%"),
         todos,
         {},
         true},
        {"first name, 50 characters and more",
         SearchMode::FirstName,
         QString(60, QLatin1Char('m')),
         todos,
         {},
         true},
        {"name part",
         SearchMode::NamePart,
         QStringLiteral("silva"),
         todos,
         {c.percent, c.maria, c.mariaTwin, c.mariaSantos},
         false},
        {"name part, apostrophe", SearchMode::NamePart, QStringLiteral("d'á"), todos, {c.davila}, true},
        {"name part, percent sign", SearchMode::NamePart, QStringLiteral("50 %"), todos, {c.percent}, true},
        {"name part, underscore", SearchMode::NamePart, QStringLiteral("_"), todos, {}, true},
        {"name part, the doctor's patients",
         SearchMode::NamePart,
         QStringLiteral("silva"),
         ana,
         {c.maria},
         true},
        {"patient code pattern", SearchMode::PatientCode, QString::number(c.erica), todos, {c.erica}, true},
        {"patient code pattern with %", SearchMode::PatientCode, QStringLiteral("%"), todos,
         sorted({c.maria, c.mariaSantos, c.mariaTwin, c.erica, c.davila, c.percent, c.joao}), false},
        {"RG contains", SearchMode::Rg, QStringLiteral("345-x"), todos, {c.maria}, true},
        {"exam code", SearchMode::ExamCode, QString::number(c.e3), todos, {c.mariaSantos}, true},
        {"exam code, 1% is a pattern", SearchMode::ExamCode, QStringLiteral("1%"), todos, {c.maria}, true},
        {"diagnosis contains",
         SearchMode::Diagnosis,
         QStringLiteral("CERATOCONE"),
         todos,
         {c.maria, c.mariaSantos},
         true},
        {"observation with a percent",
         SearchMode::Observation,
         QStringLiteral("100%"),
         todos,
         {c.erica},
         true},
        {"observation, nothing", SearchMode::Observation, QStringLiteral("zzz"), todos, {}, true},
    };
    for (const Case& k : cases) {
        QList<int> got;
        ASSERT_NO_THROW(got = run(dm, searchQuery(k.mode, k.text, k.doctor))) << k.name;
        EXPECT_EQ(k.ordered ? got : sorted(got), k.ordered ? k.expected : sorted(k.expected)) << k.name;
    }
    // The exam modes carry the exam "Ver paciente" opens, from the row itself.
    EXPECT_EQ(
        run(dm, searchQuery(SearchMode::ExamCode, QString::number(c.e2), todos), QStringLiteral("EXAME")),
        QList<int>{c.e2});
    EXPECT_EQ(run(dm, searchQuery(SearchMode::Observation, QStringLiteral("retorno"), todos),
                  QStringLiteral("EXAME")),
              QList<int>{c.e1});
    // The picker lists by name whatever the case typed.
    EXPECT_EQ(sorted(run(dm, pickerQuery(QStringLiteral("MARIA SILVA")))),
              sorted({c.maria, c.mariaTwin, c.mariaSantos}));
    EXPECT_EQ(run(dm, pickerQuery(QStringLiteral("pedro d'"))), QList<int>{c.davila});
    EXPECT_EQ(run(dm, pickerQuery(QString())).size(), 7);
}

// Users type names and texts without accents and in any case: every search ignores both, on a
// real database, in every mode that compares text and in the picker.
TEST_P(BrowserSearch, AccentsAndCaseAreIgnoredEverywhere)
{
    if (GetParam() == Backend::Server) {
        const ServerInfo info = serverInfo();
        LUMETRA_REQUIRE_SERVER(info);
    }
    Clinic clinic(GetParam());
    TDMPrincipal& dm = clinic.dm();
    const int ana = clinic.doctor(QStringLiteral("Dra. Ângela"));
    const int conceicao = clinic.patient(QStringLiteral("Maria da Conceição"), QStringLiteral("MG-12.345"));
    const int conceicaoSilva = clinic.patient(QStringLiteral("CONCEIÇÃO SILVA"));
    const int antonio = clinic.patient(QStringLiteral("José Antônio Úrsula"));
    const int plain = clinic.patient(QStringLiteral("Jose Antonio Ursula"));
    const int angela = clinic.patient(QStringLiteral("ângela çamaçari"));
    clinic.exam(conceicao, ana, QDate(2024, 1, 2), QTime(9, 0, 0), QStringLiteral("OD"), QStringLiteral("T"),
                QStringLiteral("Ectasia pós-LASIK"), QStringLiteral("Córnea fina; repetir em três meses"));
    clinic.exam(angela, ana, QDate(2024, 1, 3), QTime(9, 0, 0), QStringLiteral("OS"));
    const DoctorFilter todos = DoctorFilter::todos();
    struct Case
    {
        const char* name;
        SearchMode mode;
        QString text;
        QList<int> expected;
    };
    const Case cases[] = {
        {"first name without the accents",
         SearchMode::FirstName,
         QStringLiteral("conceicao"),
         {conceicaoSilva}},
        {"first name in capitals", SearchMode::FirstName, QStringLiteral("ANGELA"), {angela}},
        {"first name, c-cedilla typed as c", SearchMode::FirstName, QStringLiteral("angela cama"), {angela}},
        {"first name with accents finds the plain name",
         SearchMode::FirstName,
         QStringLiteral("josé antônio"),
         {antonio, plain}},
        {"name part without accents",
         SearchMode::NamePart,
         QStringLiteral("conceicao"),
         {conceicao, conceicaoSilva}},
        {"name part with accents",
         SearchMode::NamePart,
         QStringLiteral("CONCEIÇÃO"),
         {conceicao, conceicaoSilva}},
        {"name part, ursula", SearchMode::NamePart, QStringLiteral("ursula"), {antonio, plain}},
        {"RG in lower case", SearchMode::Rg, QStringLiteral("mg-12"), {conceicao}},
        {"diagnosis without accents", SearchMode::Diagnosis, QStringLiteral("pos-lasik"), {conceicao}},
        {"observation without accents", SearchMode::Observation, QStringLiteral("cornea fina"), {conceicao}},
        {"observation, tres", SearchMode::Observation, QStringLiteral("TRES MESES"), {conceicao}},
        {"a character no column can store finds nothing", SearchMode::NamePart, QStringLiteral("ł"), {}},
    };
    for (const Case& k : cases) {
        QList<int> got;
        ASSERT_NO_THROW(got = run(dm, searchQuery(k.mode, k.text, todos))) << k.name;
        EXPECT_EQ(sorted(got), sorted(k.expected)) << k.name;
    }
    EXPECT_EQ(run(dm, pickerQuery(QStringLiteral("conceicao s"))), QList<int>{conceicaoSilva});
    // The prefix search reads the name index under the same collation, which the upgrade made.
    EXPECT_EQ(dm.selectValue(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$INDICES WHERE RDB$INDEX_NAME "
                                            "= 'IDX_PACIENTES_NOME_BUSCA'"),
                             {}, QStringLiteral("N"))
                  .toInt(),
              1);
    EXPECT_EQ(sorted(run(dm, pickerQuery(QStringLiteral("JOSE ANTONIO")))), sorted({antonio, plain}));
    // Under a doctor's entry the first-name search keeps the doctor's patients only.
    EXPECT_EQ(run(dm, searchQuery(SearchMode::FirstName, QStringLiteral("a"),
                                  DoctorFilter::doctor(ana, QStringLiteral("Dra. Ângela")))),
              QList<int>{angela});
}

INSTANTIATE_TEST_SUITE_P(Backends, BrowserSearch, ::testing::Values(Backend::Embedded, Backend::Server),
                         [](const auto& info) { return std::string(backendName(info.param)); });

TEST(BrowserLists, FilterEntriesPatientsAndExams)
{
    Clinic clinic;
    BrowserData data(clinic.dm(), clinic.examsDir, clinic.reportsDir);
    EXPECT_TRUE(data.doctorFilterEntries().isEmpty()) << "no doctor, no patient: no entry at all";

    const int zeca = clinic.doctor(QStringLiteral("Zeca"));
    const int ana = clinic.doctor(QStringLiteral("Ana"));
    QList<DoctorFilter> entries = data.doctorFilterEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], DoctorFilter::doctor(ana, QStringLiteral("Ana")));
    EXPECT_EQ(entries[1], DoctorFilter::doctor(zeca, QStringLiteral("Zeca")));
    EXPECT_EQ(entries[2].text, QStringLiteral("*** Todos"));

    const int b = clinic.patient(QStringLiteral("Beto"));
    const int a = clinic.patient(QStringLiteral("Alice"));
    const int c = clinic.patient(QStringLiteral("Carla"));
    entries = data.doctorFilterEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[2].text, QStringLiteral("*** Sem Exames"));

    // Exams out of order on purpose: the list is by date, time and eye.
    const int late = clinic.exam(b, zeca, QDate(2024, 5, 1), QTime(10, 0, 0), QStringLiteral("OD"));
    const int os = clinic.exam(b, ana, QDate(2024, 4, 1), QTime(10, 0, 0), QStringLiteral("OS"));
    const int od =
        clinic.exam(b, ana, QDate(2024, 4, 1), QTime(10, 0, 0), QStringLiteral("OD"), QStringLiteral("O"));
    const int early = clinic.exam(b, zeca, QDate(2024, 4, 1), QTime(8, 30, 15), QStringLiteral("OS"));
    clinic.exam(a, ana, QDate(2024, 1, 1), QTime(8, 0, 0), QStringLiteral("OD"));

    auto patients = [&](const DoctorFilter& f, PatientOrder o) {
        data.openPatients(f, o);
        QList<int> out = codes(clinic.dm().IBQueryPacientes);
        return out;
    };
    EXPECT_EQ(patients(DoctorFilter::todos(), PatientOrder::ByName), (QList<int>{a, b, c}));
    EXPECT_EQ(patients(DoctorFilter::todos(), PatientOrder::ByCode), (QList<int>{b, a, c}));
    EXPECT_EQ(patients(DoctorFilter::doctor(ana, QStringLiteral("Ana")), PatientOrder::ByName),
              (QList<int>{a, b}))
        << "each patient once, however many exams";
    EXPECT_EQ(patients(DoctorFilter::doctor(zeca, QStringLiteral("Zeca")), PatientOrder::ByName),
              (QList<int>{b}));
    EXPECT_EQ(patients(DoctorFilter::semExames(), PatientOrder::ByName), (QList<int>{c}));

    QList<ExamItem> items = data.exams(b, DoctorFilter::todos(), false);
    QList<int> order;
    for (const ExamItem& e : items)
        order << e.code;
    EXPECT_EQ(order, (QList<int>{early, od, os, late}));
    EXPECT_EQ(items[0].caption, QStringLiteral("OS - 01/04/2024 08:30:15"));
    EXPECT_EQ(items[1].imageIndex, 3);
    EXPECT_EQ(items[2].imageIndex, 1);
    EXPECT_EQ(data.exams(b, DoctorFilter::doctor(ana, QStringLiteral("Ana")), false).size(), 2);
    EXPECT_EQ(data.exams(b, DoctorFilter::doctor(ana, QStringLiteral("Ana")), true).size(), 4);
    EXPECT_TRUE(data.exams(b, DoctorFilter::semExames(), false).isEmpty());

    const PatientSummary s = data.patientSummary(b);
    EXPECT_EQ(s.totalExames, 4);
    EXPECT_EQ(s.ultimoExame, QStringLiteral("OD 01/05/2024 10:00"));
    EXPECT_EQ(data.patientSummary(c).ultimoExame, QStringLiteral("  "));

    const std::optional<ExamDetail> d = data.locateExam(od);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->orto);
    EXPECT_DOUBLE_EQ(d->raio, 7.8);
    EXPECT_EQ(d->doctorName, QStringLiteral("Ana"));
    const SelectedExam sel = data.selectedExam(*d, QStringLiteral("Beto"));
    EXPECT_EQ(sel.prefix, examFilePrefix(clinic.examsDir, b, od));
    EXPECT_EQ(sel.eye, QStringLiteral("OD"));
    EXPECT_EQ(sel.type, QStringLiteral("O"));
    EXPECT_FALSE(data.locateExam(od + 1000));
}

TEST(PatientPickerChoice, ByCodeWithTwinsAndPrefixes)
{
    Clinic clinic;
    const int first = clinic.patient(QStringLiteral("Maria Silva"));
    const int twin = clinic.patient(QStringLiteral("Maria Silva"));
    clinic.patient(QStringLiteral("Maria Silva Santos"));
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);

    struct Links : BrowserLinks
    {
        int opened = 0;
        std::function<int()> save = [] { return 0; };
        PatientFormRequest last;
        int openPatientForm(const PatientFormRequest& r, QWidget*) override
        {
            ++opened;
            last = r;
            return save();
        }
    } links;
    PatientPicker picker(clinic.dm(), links, QStringLiteral("*** Todos"));

    EXPECT_EQ(picker.continueWith(QString(), nullptr).kind, PickerResult::None);
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Digite o nome do Paciente!"));

    // The twin clicked in the list is the one chosen, not the first of that name.
    picker.search(QStringLiteral("maria silva"));
    DataSet& ds = clinic.dm().IBQueryBuscaPac;
    ASSERT_TRUE(ds.locate({QStringLiteral("CODIGO")}, {twin}));
    EXPECT_EQ(picker.rowClicked(), QStringLiteral("Maria Silva"));
    PickerResult r = picker.continueWith(QStringLiteral("Maria Silva"), nullptr);
    EXPECT_EQ(r.kind, PickerResult::Existing);
    EXPECT_EQ(r.patientCode, twin);
    EXPECT_FALSE(r.openWizard);

    // A double click chooses the row, with the wizard to follow.
    r = picker.chooseRow();
    EXPECT_EQ(r.patientCode, twin);
    EXPECT_TRUE(r.openWizard);

    // Typed without a click: the registered name is the first of that name.
    PatientPicker typed(clinic.dm(), links, QStringLiteral("*** Todos"));
    EXPECT_EQ(typed.continueWith(QStringLiteral("Maria Silva"), nullptr).patientCode, first);
    EXPECT_EQ(links.opened, 0);

    // An unknown name opens the registration form; cancelled, nothing is chosen.
    r = typed.continueWith(QStringLiteral("Maria"), nullptr);
    EXPECT_EQ(r.kind, PickerResult::None);
    EXPECT_EQ(links.opened, 1);
    EXPECT_EQ(links.last.mode, PatientFormRequest::Add);
    EXPECT_EQ(links.last.name, QStringLiteral("Maria"));
    // Saved: the new code, and the wizard follows.
    int added = 0;
    links.save = [&] { return added = clinic.patient(QStringLiteral("Maria")); };
    r = typed.continueWith(QStringLiteral("Maria"), nullptr);
    EXPECT_EQ(r.kind, PickerResult::Added);
    EXPECT_EQ(r.patientCode, added);
    EXPECT_TRUE(r.openWizard);
}

// ---- deletion -------------------------------------------------------------------------------------

namespace {

struct DeletionCase
{
    const char* name;
    int reports; // reports using the exam (one for each eye of a pair when 2)
    bool orto;
    bool lastExam;    // the patient's only exam
    bool fileMissing; // one exam file already gone
    bool fileLocked;  // one exam file cannot be removed
    bool dbFailure;   // the patient row is locked by another workstation
    MsgAnswer reportAnswer;
    BrowserData::DeleteResult result;
};

} // namespace

class ExamDeletionTable : public ::testing::TestWithParam<DeletionCase>
{
};

TEST_P(ExamDeletionTable, RowsThenFiles)
{
    const DeletionCase& k = GetParam();
    Clinic clinic;
    const int doc = clinic.doctor(QStringLiteral("Dra. Ana"));
    const int pat = clinic.patient(QStringLiteral("Paulo"));
    const int keep =
        k.lastExam ? 0 : clinic.exam(pat, doc, QDate(2024, 6, 1), QTime(8, 0, 0), QStringLiteral("OS"));
    const int other =
        k.lastExam ? 0 : clinic.exam(pat, doc, QDate(2024, 2, 1), QTime(8, 0, 0), QStringLiteral("OS"));
    const int exam = clinic.exam(pat, doc, QDate(2024, 7, 1), QTime(9, 15, 0), QStringLiteral("OD"),
                                 k.orto ? QStringLiteral("O") : QStringLiteral("T"));
    QList<int> reports;
    for (int i = 0; i < k.reports; ++i)
        reports << clinic.report(pat, exam, i == 0 ? -1 : other ? other : -1);
    const int unrelated = clinic.report(pat, keep ? keep : -1, -1);
    clinic.dm().executeProcedure(QStringLiteral("INSERT INTO ARQUIVOS (CODIGO_EXAMES) VALUES (:C)"),
                                 {{QStringLiteral("C"), exam}}, true);
    const QString prefix = examFilePrefix(clinic.examsDir, pat, exam);
    if (k.fileMissing)
        QFile::remove(prefix + QStringLiteral("d.txt"));
    const QString patientDir = QFileInfo(prefix).path();
    // Tests run as root, whom permissions do not stop: a directory in the file's place cannot
    // be removed as a file.
    if (k.fileLocked) {
        QFile::remove(prefix + QStringLiteral("a.txt"));
        QDir().mkpath(prefix + QStringLiteral("a.txt/held"));
    }

    fb::Connection other2;
    fb::Transaction lock(other2);
    if (k.dbFailure) {
        const ConnectionSettings s = clinic.db().settings();
        other2.attach(clinic.db().name(), fb::AttachParams{s.userName, s.password1});
        lock.start();
        fb::executeImmediate(
            lock, QStringLiteral("UPDATE PACIENTES SET CONVENIO = 'x' WHERE CODIGO = %1").arg(pat));
    }

    RecordingMessageService messages;
    messages.answers = {k.reportAnswer};
    ScopedMessageService scoped(&messages);
    BrowserData data(clinic.dm(), clinic.examsDir, clinic.reportsDir);
    const BrowserData::ExamDeletion r = data.deleteExam(exam);
    if (k.dbFailure)
        lock.rollback();

    EXPECT_EQ(r.result, k.result) << messages.texts().join(QStringLiteral(" | ")).toStdString();
    const bool gone = r.result == BrowserData::DeleteResult::Deleted;
    const SqlParams byExam{{QStringLiteral("E"), exam}};
    EXPECT_EQ(clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES WHERE CODIGO = :E"), byExam),
              gone ? 0 : 1);
    EXPECT_EQ(
        clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM ARQUIVOS WHERE CODIGO_EXAMES = :E"), byExam),
        gone ? 0 : 1);
    EXPECT_EQ(
        clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMESORTO WHERE CODEXAME = :E"), byExam),
        gone || !k.orto ? 0 : 1);
    EXPECT_EQ(
        clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM LAUDOS WHERE MEDIDAOD = :E OR MEDIDAOS = :E"),
                     byExam),
        gone ? 0 : k.reports);
    EXPECT_EQ(clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM LAUDOS WHERE CODIGO = :L"),
                           {{QStringLiteral("L"), unrelated}}),
              1);
    for (int report : reports)
        EXPECT_EQ(QFile::exists(reportFilePath(clinic.reportsDir, pat, report)), !gone) << k.name;
    EXPECT_TRUE(QFile::exists(reportFilePath(clinic.reportsDir, pat, unrelated)));
    EXPECT_EQ(QFile::exists(prefix + QStringLiteral("a.txt")), !gone || k.fileLocked) << k.name;
    EXPECT_EQ(!r.filesNotRemoved.isEmpty(), gone && k.fileLocked) << k.name;

    TDPacientes pacientes(clinic.dm());
    const int total = pacientes.SelectTotalExamesByCodigo(pat);
    const int expectedTotal = (k.lastExam ? 1 : 3) - (gone ? 1 : 0);
    EXPECT_EQ(total, expectedTotal);
    const QString ultimo =
        clinic.dm()
            .selectValue(QStringLiteral("SELECT ULTIMOEXAME FROM PACIENTES WHERE CODIGO = :C"),
                         {{QStringLiteral("C"), pat}}, QStringLiteral("ULTIMOEXAME"))
            .toString();
    if (gone) {
        EXPECT_EQ(ultimo, k.lastExam ? QStringLiteral("  ") : QStringLiteral("OS 01/06/2024 08:00"));
        EXPECT_EQ(r.examsLeft, expectedTotal);
        EXPECT_EQ(QDir(patientDir).exists(), !k.lastExam || k.fileLocked) << "an emptied directory goes";
    }
    if (k.result == BrowserData::DeleteResult::Cancelled) {
        EXPECT_EQ(messages.texts().last(), QStringLiteral("Exclusão cancelada!"));
    }
    if (k.reports > 0) {
        EXPECT_EQ(
            messages.shown.first().text,
            k.reports == 1
                ? QStringLiteral("Existe 1 laudo vinculado a este exame.\rConfirma a exclusão do laudo?")
                : QStringLiteral(
                      "Existem %1 laudos vinculados a este exame.\rConfirma a exclusão dos laudos?")
                      .arg(k.reports));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExamDeletionTable,
                         ::testing::Values(DeletionCase{"plain", 0, false, false, false, false, false,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"last", 0, false, true, false, false, false,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"orto", 0, true, false, false, false, false,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"oneReport", 1, false, false, false, false, false,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"twoReportsLastOrto", 2, true, true, false, false,
                                                        false, MsgAnswer::Yes,
                                                        BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"reportKept", 1, false, false, false, false, false,
                                                        MsgAnswer::No, BrowserData::DeleteResult::Cancelled},
                                           DeletionCase{"fileMissing", 0, false, true, true, false, false,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"fileLocked", 1, false, true, false, true, false,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Deleted},
                                           DeletionCase{"databaseFailure", 1, true, false, false, false, true,
                                                        MsgAnswer::Yes, BrowserData::DeleteResult::Failed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PatientDeletion, RefusedWithExamsThenAsked)
{
    Clinic clinic;
    const int doc = clinic.doctor(QStringLiteral("Dra. Ana"));
    const int withExam = clinic.patient(QStringLiteral("Com Exame"));
    const int without = clinic.patient(QStringLiteral("Sem Exame"));
    clinic.exam(withExam, doc, QDate(2024, 1, 1), QTime(8, 0, 0), QStringLiteral("OD"));
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    BrowserData data(clinic.dm(), clinic.examsDir, clinic.reportsDir);

    EXPECT_FALSE(data.deletePatient(withExam, QStringLiteral("Com Exame")));
    EXPECT_EQ(messages.texts().last(),
              QStringLiteral("Não é possível excluir o paciente Com Exame! \n\nPara excluir este "
                             "paciente é preciso excluir todos os exames."));
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(data.deletePatient(without, QStringLiteral("Sem Exame")));
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Confirma a exclusão do paciente 'Sem Exame'?"));
    messages.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(data.deletePatient(without, QStringLiteral("Sem Exame")));
    EXPECT_EQ(TDPacientes(clinic.dm()).CountPacientes(), 1);
}
