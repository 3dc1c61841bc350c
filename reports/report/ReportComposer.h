#pragma once
/// \file
/// The composition of a new report: for each chosen exam, load its files, compute the axial or
/// tangential map, the simulated keratometry of the central 3 mm and the maximum curvature, and
/// fill the templates.

#include "report/ReportContext.h"
#include "report/ReportText.h"

#include "KeratoconusIndices.h"
#include "MapParameters.h"
#include "UBFuncoesMapas.h"

#include <array>

namespace lumetra {
class TBMapOperation;
}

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
};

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
