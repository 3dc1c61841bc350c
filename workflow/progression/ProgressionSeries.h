#pragma once
/// \file
/// Is the cone progressing? The exams of one eye over time, each index against the first exam
/// that counts (the baseline) and against the one before, judged against the instrument's
/// repeatability. A decision aid for the doctor, never a diagnosis.
///
/// Kmax is the tangential map's steepest point within 3 mm of the centre; K1, K2 the axial
/// simulated keratometry of the central 3 mm (steep, flat) and Km their mean; central K, I-S
/// and KISA% the screening indices (KeratoconusIndices.h). Kmax, keratometry and I-S in
/// dioptres, KISA in percent.
///
/// Progression: an exam whose Kmax lies above the baseline's by more than
/// max(the Kmax repeatability limit, 1.0 D). The 1.0 D floor is the change clinics commonly
/// take as progression before cross-linking; the repeatability limit (2.77 Sw of the
/// instrument's own study) keeps an instrument that repeats worse than that from raising the
/// alarm on its noise.

#include "ExamSeries.h"
#include "KeratoconusIndices.h"
#include "MapParameters.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTime>

#include <array>

namespace lumetra {

enum class ProgressionIndex { Kmax = 0, K1, K2, Km, CentralK, IS, KISA };
constexpr int kProgressionIndexCount = 7;

/// Short name as the window, the table and the JSON write it ("Kmax", "K1", ... "KISA%").
QString progressionIndexName(ProgressionIndex i);
/// "D" or "%".
QString progressionIndexUnit(ProgressionIndex i);
/// The key of the JSON and of the settings' [REPETIBILIDADE] section ("KMAX", "K1", "K2",
/// "KM", "KCENTRAL", "IS", "KISA").
QString progressionIndexKey(ProgressionIndex i);

/// The instrument's repeatability limit of each index (2.77 Sw), in the index's unit.
struct RepeatabilityLimits
{
    std::array<double, kProgressionIndexCount> limit{};
    /// The reference instrument's study (bench_repeatability; README): the defaults when the
    /// settings carry no [REPETIBILIDADE] section.
    static RepeatabilityLimits referenceInstrument();
    /// The [REPETIBILIDADE] section of the settings file; a missing, non-numeric or
    /// non-positive key keeps the reference value (the reason is added to problems).
    static RepeatabilityLimits fromSettings(const QString& iniPath, QStringList* problems = nullptr);
    double operator[](ProgressionIndex i) const { return limit[size_t(i)]; }
};

/// The change clinics commonly take as Kmax progression, whatever the instrument.
constexpr double kKmaxProgressionFloor_D = 1.0;

struct ProgressionExam
{
    ExamSeriesRow row;
    bool measured = false; ///< the files loaded and the indices could be computed
    bool included = false; ///< counts in the verdict (measured, confidence and files fine)
    QString exclusion;     ///< why it is greyed out (empty when included)
    std::array<double, kProgressionIndexCount> value{};
    /// Against the baseline and against the previous included exam; NaN where there is none
    /// (the baseline itself, the first included exam, any excluded exam).
    std::array<double, kProgressionIndexCount> fromBaseline{};
    std::array<double, kProgressionIndexCount> fromPrevious{};
    bool progressed = false; ///< Kmax above the baseline's by more than the threshold
};

struct ProgressionSeries
{
    int patientCode = 0;
    QString eye;
    RepeatabilityLimits limits;
    QList<ProgressionExam> exams;                 ///< oldest first; orthokeratology captures are not listed
    int baseline = -1;                            ///< index into exams of the baseline (-1: no exam counts)
    double threshold_D = kKmaxProgressionFloor_D; ///< max(Kmax limit, 1.0 D)

    bool progression = false; ///< the most recent included exam has progressed
    double kmaxRise_D = 0;    ///< the most recent included exam's Kmax against the baseline
    /// "Aumento de Kmax de 1.4 D desde 05/03/2026 (acima da repetibilidade de 0.5 D)" when
    /// progressing; otherwise the plain state ("Sem progressão de Kmax desde ..."), or why
    /// nothing can be said.
    QString verdict;
    static QString decisionAidNote() { return QStringLiteral("auxílio à decisão, não diagnóstico"); }
};

/// Indices of one stored exam (prefix as examFilePrefix forms it), judged against the
/// confidence threshold (INDICECONF, percent). The exam's own ring count and cone type are used
/// when the row carries them. Never throws.
ProgressionExam measureProgressionExam(const ExamSeriesRow& row, const QString& prefix, MapParameters params,
                                       double confidenceThreshold_pct);

/// The baseline, the changes, the threshold and the verdict of exams already measured (oldest
/// first). Pure: the table tests drive it with made-up values.
ProgressionSeries judgeProgression(QList<ProgressionExam> exams, const RepeatabilityLimits& limits);

/// Everything the window and `lumetra-cli progression` show: the eye's exams from the
/// database, measured from the exam files under examsDir, judged. upToExamCode: only the exams
/// up to and including that one (a report judges the course up to the exam it reports); 0: all.
ProgressionSeries loadProgression(TDMPrincipal& dm, int patientCode, const QString& eye,
                                  const QString& examsDir, const MapParameters& params,
                                  double confidenceThreshold_pct, const RepeatabilityLimits& limits,
                                  int upToExamCode = 0);

/// The series as the command line prints it and as the window's plot and table are drawn from.
QJsonObject progressionJson(const ProgressionSeries& s);
/// The table as CSV (C locale, comma-separated, a header with units, empty where no value).
QByteArray progressionCsv(const ProgressionSeries& s);

} // namespace lumetra
