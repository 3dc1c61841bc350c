#pragma once
/// \file
/// The stored exams of one eye of a patient in date order, for the progression window: what a
/// series over time needs of each row (its code, date and time, type, confidence index, and the
/// ring count and cone type it was measured with).

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace lumetra {

class TDMPrincipal;

struct ExamSeriesRow
{
    int code = 0;
    QDate date;
    QTime time;
    QString type;          ///< TIPOEXAME: "T" an exam, "O" an orthokeratology capture
    double confidence = 0; ///< INDCONF, percent
    int ringCount = 0;     ///< NUMANEL (0 when not stored)
    QString coneType;      ///< TIPOCONE
};

/// Every exam of eye ("OD" or "OS") of the patient, oldest first (date, time, code).
/// Orthokeratology captures are included, typed "O": the caller decides what to leave out.
QList<ExamSeriesRow> examsOfEye(TDMPrincipal& dm, int patientCode, const QString& eye);

} // namespace lumetra
