#pragma once
/// \file
/// The composition of a new report: for each chosen exam, load its files, compute the axial or
/// tangential map, the simulated keratometry of the central 3 mm and the maximum curvature, and
/// fill the templates.

#include "report/ReportContext.h"
#include "report/ReportText.h"

#include "KeratoconusIndices.h"
#include "MapParameters.h"
#include "PolarGrid.h"
#include "UBFuncoesMapas.h"

#include <array>

namespace lumetra {
class TBMapOperation;
class TDMPrincipal;
} // namespace lumetra

namespace lumetra::report {

/// The exam choice of one eye in the wizard.
struct ExamChoice
{
    enum Kind { Unset, None, Exam };
    Kind kind = Unset;
    int examCode = 0;
    static ExamChoice none() { return {None, 0}; }
    static ExamChoice exam(int code) { return {Exam, code}; }
};

struct EyeResult
{
    int examCode = -1; ///< -1: the eye has no exam
    TDadosCeratometria k;
    double maximum = 0;
    QString caption;            ///< the choice text ("OD - ..." or "Nenhum")
    KeratoconusIndices indices; ///< for the optional indices sentence (valid false: none)
    QString progression;        ///< the eye's progression verdict up to this exam (empty: not assessed)
    QDate date;                 ///< the exam's date (the patient's age is given at it)
    mapdraw::PolarGrid grid;    ///< the report's map (axial or tangential power) as it is printed
    double mmPerUnit = 0;       ///< the correction factor the grid was computed with
    QString mapProblem;         ///< why there is no map, for an eye with an exam (empty: there is one)
    bool hasMap() const { return examCode != -1 && mapProblem.isEmpty(); }
};

/// Measures one exam's files for the report: the map of the report's type, its simulated
/// keratometry of the central 3 mm (the one reading the paragraph and the printed map share),
/// the maximum curvature and the screening indices. Throws EMathError / EConvertError as the
/// computation does; false when the files cannot be loaded. exam: the loaded-exam object.
bool measureExam(TBMapOperation& exam, const QString& filePrefix, const MapParameters& params, MapKind map,
                 EyeResult& result);

/// The maps of a stored report, measured again from its exams' files (the text keeps what
/// was measured when it was written): an eye whose exam is gone or unreadable carries the
/// reason in mapProblem. codes: MEDIDAOD / MEDIDAOS (-1 for none).
std::array<EyeResult, 2> measureStoredExams(TDMPrincipal& dm, TBMapOperation& exam, const QString& examsDir,
                                            int patientCode, int rightExam, int leftExam,
                                            const MapParameters& params, MapKind map);

/// The phrase of the indices sentence with its fields filled from the eye's indices: {K}
/// central K, {IS} I-S, {SRAX} SRAX, {KISA} KISA%, {CLASSE} the class. A phrase without fields
/// (the blank one) stays as it is; indices that could not be computed give a sentence saying so.
QString indicesPhrase(const QString& phrase, const KeratoconusIndices& indices);

struct ComposedReport
{
    bool ok = false;
    QString error; ///< the message shown when not ok
    EyeResult right, left;
    MapKind map = MapKind::Axial;
    std::array<QString, kBoxCount> boxes; ///< CE, OD, OS, CO, CM (with placeholders)
    /// What the caller tells the user besides (an exam saved before file digests); a changed
    /// exam file is also said in the comments box, so the printed report carries it.
    QStringList notes;
};

struct ComposeInputs
{
    ExamChoice right, left;
    MapKind map = MapKind::Axial;
    MapParameters params;
    QString examsDir;
};

/// Composes the report. A choice left unset shows the "Nenhum" message; an exam that cannot be
/// selected, loaded or measured shows a message naming the exam. Either way the result is not
/// ok and holds no text. exam: the loaded-exam object to load into.
ComposedReport compose(ReportContext& context, const ComposeInputs& inputs, TBMapOperation& exam);

} // namespace lumetra::report
