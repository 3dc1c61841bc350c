#pragma once
/// \file
/// The statements of the exam browser, its search panel and the patient picker, built from
/// what the user chose: the doctor filter, the order, the search mode and the typed text.
/// Typed text is always a bound parameter; the search-pattern helper caps and escapes it,
/// except where matching a typed pattern is the search (codes, modes 2 and 4).

#include "UfrmDataModule.h"

#include <QString>

namespace lumetra {

/// One entry of the doctor filter (CBMedicos, CbFind): a doctor by code, or one of the two
/// fixed entries.
struct DoctorFilter
{
    enum Kind { Doctor, SemExames, Todos };
    Kind kind = Todos;
    int doctorCode = 0;
    QString text = QStringLiteral("*** Todos");

    static DoctorFilter todos();
    static DoctorFilter semExames();
    static DoctorFilter doctor(int code, const QString& name);
    bool operator==(const DoctorFilter& o) const { return kind == o.kind && doctorCode == o.doctorCode; }
};

struct BrowserQuery
{
    QString sql;
    SqlParams params;
};

enum class PatientOrder { ByName, ByCode };

/// The patient list under a filter (every column the patient panel shows).
BrowserQuery patientListQuery(const DoctorFilter& filter, PatientOrder order);

/// The exams of a patient in date, time and eye order: all of them under "*** Todos" or
/// with showAll, otherwise those of the filter's doctor (none under "*** Sem Exames").
BrowserQuery examListQuery(int patientCode, const DoctorFilter& filter, bool showAll);

/// The search modes of "Consultar por", in radio order.
enum class SearchMode {
    FirstName = 0,   ///< "&Primeiro Nome do Pac.": incremental, uses the doctor entry
    NamePart = 1,    ///< "Parte do &Nome do Pac.": uses the doctor entry
    PatientCode = 2, ///< "&Código do Paciente": the text is a LIKE pattern
    Rg = 3,          ///< "&RG do Paciente"
    ExamCode = 4,    ///< "Códi&go do Exame": the text is a LIKE pattern
    Diagnosis = 5,   ///< "&Diagnóstico do Exame"
    Observation = 6, ///< "&Observação do Exame"
};
constexpr int kSearchModeCount = 7;

bool searchModeUsesDoctor(SearchMode mode);
bool searchModeFindsExams(SearchMode mode);

/// The search panel's result rows: CODIGO, NOME, RG, and for the exam modes EXAME (the code
/// of the first matching exam of that patient, the one "&Ver paciente" opens). Empty text in
/// modes 0 and 1 lists every patient the doctor entry allows (the panel's opening list).
BrowserQuery searchQuery(SearchMode mode, const QString& text, const DoctorFilter& doctor);

/// The picker's list: CODIGO, NOME, RG, TOTALEXAMES of the patients whose name starts with
/// the text (all of them for an empty text), by name.
BrowserQuery pickerQuery(const QString& text);

/// Replaces the data set's statement and parameters by the query's and opens it.
void openBrowserQuery(DataSet& dataSet, const BrowserQuery& query);

/// The patient's "last exam" text: eye + " " + date as text + " " + hours and minutes; two
/// blanks when the patient has no exam.
QString ultimoExameText(const QString& eye, const QDate& date, const QTime& time);

} // namespace lumetra
