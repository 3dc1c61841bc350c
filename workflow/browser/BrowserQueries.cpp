#include "browser/BrowserQueries.h"

#include "DisplayFormat.h"
#include "SearchPattern.h"

namespace lumetra {

namespace {

// Column lengths of the searched columns (PACIENTES.NOME, RG; EXAMES.DIAG, OBSERVACAO).
constexpr int kNomeLength = 50;
constexpr int kRgLength = 15;
constexpr int kMemoLength = 240;
// A typed code pattern: an integer's eleven characters and some wildcards.
constexpr int kCodePatternLength = 20;

const QString kPatientColumns =
    QStringLiteral("P.CODIGO, P.NOME, P.RG, P.CONVENIO, P.DTCADASTRO, P.ULTIMOEXAME, P.TOTALEXAMES");

QString orderBy(PatientOrder order)
{
    return order == PatientOrder::ByName ? QStringLiteral(" ORDER BY P.NOME ASC")
                                         : QStringLiteral(" ORDER BY P.CODIGO ASC");
}

// The patients a doctor entry allows, as a condition on P (empty for "*** Todos").
QString doctorCondition(const DoctorFilter& filter, SqlParams& params)
{
    switch (filter.kind) {
    case DoctorFilter::Todos:
        return {};
    case DoctorFilter::SemExames:
        params.append({QStringLiteral("TOTALEXAMES"), 0});
        return QStringLiteral("P.TOTALEXAMES = :TOTALEXAMES");
    case DoctorFilter::Doctor:
        params.append({QStringLiteral("CODIGOMEDICO"), filter.doctorCode});
        // EXISTS rather than DISTINCT over the join: the same patients, read in name order
        // from the index instead of sorting every joined row first. "+ 0" keeps the doctor
        // index (a dozen values over every exam) out of the plan: the patient's few exams
        // are read by the patient index and checked.
        return QStringLiteral("EXISTS (SELECT 1 FROM EXAMES E WHERE E.CODPACIENTE = P.CODIGO AND E.CODRESP + "
                              "0 = :CODIGOMEDICO)");
    }
    return {};
}

QString where(const QStringList& conditions)
{
    QStringList c;
    for (const QString& s : conditions)
        if (!s.isEmpty())
            c << s;
    return c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.join(QStringLiteral(" AND "));
}

// Names starting with the typed text, accents and case ignored, on the name index under the
// same collation, read in its order so that the first screenful comes without sorting.
QString namePrefix(const QString& typed, SqlParams& params)
{
    const SearchPattern p = SearchPattern::startingWith(typed, kNomeLength);
    params.append({QStringLiteral("NOME"), p.value()});
    return p.condition(QStringLiteral("P.NOME"), QStringLiteral("NOME"));
}

const QString kByUpperName =
    QStringLiteral(" ORDER BY ") + SearchPattern::collated(QStringLiteral("P.NOME")) + QStringLiteral(" ASC");

} // namespace

DoctorFilter DoctorFilter::todos()
{
    return {Todos, 0, QStringLiteral("*** Todos")};
}

DoctorFilter DoctorFilter::semExames()
{
    return {SemExames, 0, QStringLiteral("*** Sem Exames")};
}

DoctorFilter DoctorFilter::doctor(int code, const QString& name)
{
    return {Doctor, code, name};
}

BrowserQuery patientListQuery(const DoctorFilter& filter, PatientOrder order)
{
    BrowserQuery q;
    const QString condition = doctorCondition(filter, q.params);
    q.sql = QStringLiteral("SELECT ") + kPatientColumns + QStringLiteral(" FROM PACIENTES P") +
            where({condition}) + orderBy(order);
    return q;
}

BrowserQuery examListQuery(int patientCode, const DoctorFilter& filter, bool showAll)
{
    BrowserQuery q;
    q.sql = QStringLiteral("SELECT * FROM EXAMES WHERE EXAMES.CODPACIENTE = :CODPACIENTE");
    q.params.append({QStringLiteral("CODPACIENTE"), patientCode});
    if (filter.kind != DoctorFilter::Todos && !showAll) {
        q.sql += QStringLiteral(" AND EXAMES.CODRESP + 0 = :CODIGOMEDICO");
        q.params.append(
            {QStringLiteral("CODIGOMEDICO"), filter.kind == DoctorFilter::Doctor ? filter.doctorCode : 0});
    }
    q.sql += QStringLiteral(" ORDER BY EXAMES.DATA, EXAMES.HORA, EXAMES.OLHO");
    return q;
}

bool searchModeUsesDoctor(SearchMode mode)
{
    return mode == SearchMode::FirstName || mode == SearchMode::NamePart;
}

bool searchModeFindsExams(SearchMode mode)
{
    return mode == SearchMode::ExamCode || mode == SearchMode::Diagnosis || mode == SearchMode::Observation;
}

BrowserQuery searchQuery(SearchMode mode, const QString& text, const DoctorFilter& doctor)
{
    BrowserQuery q;
    const QString patientRows = QStringLiteral("SELECT P.CODIGO, P.NOME, P.RG FROM PACIENTES P");
    const QString examRows = QStringLiteral("SELECT P.CODIGO, P.NOME, P.RG, MIN(E.CODIGO) AS EXAME FROM "
                                            "PACIENTES P JOIN EXAMES E ON E.CODPACIENTE = P.CODIGO");
    const QString examGroup =
        QStringLiteral(" GROUP BY P.CODIGO, P.NOME, P.RG ORDER BY P.NOME ASC, P.CODIGO ASC");
    const QString byName = QStringLiteral(" ORDER BY P.NOME ASC");

    auto pattern = [&](const SearchPattern& p, const QString& column, const QString& param) {
        q.params.append({param, p.value()});
        return p.condition(column, param);
    };
    // A typed pattern over a number's text: the wildcards are the user's.
    auto codeLike = [&](const QString& column) {
        q.params.append({QStringLiteral("TEXTO"), text.left(kCodePatternLength)});
        return QStringLiteral("CAST(%1 AS VARCHAR(11)) LIKE CAST(:TEXTO AS VARCHAR(%2))")
            .arg(column)
            .arg(kCodePatternLength);
    };

    switch (mode) {
    case SearchMode::FirstName:
    case SearchMode::NamePart: {
        const QString who = doctorCondition(doctor, q.params);
        QString name;
        if (!text.isEmpty())
            name = mode == SearchMode::FirstName ? namePrefix(text, q.params)
                                                 : pattern(SearchPattern::containing(text, kNomeLength),
                                                           QStringLiteral("P.NOME"), QStringLiteral("NOME"));
        q.sql = patientRows + where({who, name}) + (mode == SearchMode::FirstName ? kByUpperName : byName);
        break;
    }
    case SearchMode::PatientCode:
        q.sql = patientRows + where({codeLike(QStringLiteral("P.CODIGO"))}) + byName;
        break;
    case SearchMode::Rg:
        q.sql = patientRows +
                where({pattern(SearchPattern::containing(text, kRgLength), QStringLiteral("P.RG"),
                               QStringLiteral("RG"))}) +
                byName;
        break;
    case SearchMode::ExamCode:
        q.sql = examRows + where({codeLike(QStringLiteral("E.CODIGO"))}) + examGroup;
        break;
    case SearchMode::Diagnosis:
        q.sql = examRows +
                where({pattern(SearchPattern::containing(text, kMemoLength), QStringLiteral("E.DIAG"),
                               QStringLiteral("TEXTO"))}) +
                examGroup;
        break;
    case SearchMode::Observation:
        q.sql = examRows +
                where({pattern(SearchPattern::containing(text, kMemoLength), QStringLiteral("E.OBSERVACAO"),
                               QStringLiteral("TEXTO"))}) +
                examGroup;
        break;
    }
    return q;
}

BrowserQuery pickerQuery(const QString& text)
{
    BrowserQuery q;
    q.sql = QStringLiteral("SELECT P.CODIGO, P.NOME, P.RG, P.TOTALEXAMES FROM PACIENTES P");
    if (!text.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + namePrefix(text, q.params);
    q.sql += kByUpperName;
    return q;
}

void openBrowserQuery(DataSet& ds, const BrowserQuery& q)
{
    ds.close();
    ds.setSql(q.sql);
    ds.clearParams();
    for (const auto& p : q.params)
        ds.setParam(p.first, p.second);
    ds.open();
}

QString ultimoExameText(const QString& eye, const QDate& date, const QTime& time)
{
    if (eye.isEmpty() && !date.isValid())
        return QStringLiteral("  ");
    return eye + QLatin1Char(' ') + display::date(date) + QLatin1Char(' ') + display::time(time).left(5);
}

} // namespace lumetra
