#pragma once
/// \file
/// Opens "Evolução" for a patient from the browser: the series of the chosen eye, measured with
/// the running program's settings (cone, correction factor, Z0, INDICECONF, [REPETIBILIDADE]),
/// the window able to switch to the other eye.

#include "ProgressionSeries.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace lumetra {

class TDMPrincipal;
class TBIniSettings;

/// What a series is measured and judged with, as a settings file gives it: the exam folder, the
/// map parameters, INDICECONF and [REPETIBILIDADE] (problems: the keys of that section that
/// could not be taken, their reference values used instead).
struct ProgressionSettings
{
    QString examsDir;
    MapParameters params;
    double confidenceThreshold_pct = 0;
    RepeatabilityLimits limits;
    QStringList problems;

    /// What the window and the command line say when the database cannot be read.
    static QString unreadableText();

    /// loadProgression with these settings. Throws fb::DbError when the database cannot be read.
    ProgressionSeries load(TDMPrincipal& dm, int patientCode, const QString& eye, int upToExamCode = 0) const;
};
ProgressionSettings progressionSettings(const TBIniSettings& settings);

/// Modal; returns when the window is closed. eye: "OD" or "OS".
void openProgressionWindow(TDMPrincipal& dm, int patientCode, const QString& patientName, const QString& eye,
                           QWidget* parent);

/// The report's progression sentence (phrase group 9) from the same series as the window:
/// installed once the database is open. settings: the settings the reports are made with (null:
/// the running program's, as they stand when the report is composed); it must outlive the use.
void installReportProgression(TDMPrincipal& dm, const TBIniSettings* settings = nullptr);

} // namespace lumetra
