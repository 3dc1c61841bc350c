#pragma once
/// \file
/// Opens "Evolução" for a patient from the browser: the series of the chosen eye, measured with
/// the running program's settings (cone, correction factor, Z0, INDICECONF, [REPETIBILIDADE]),
/// the window able to switch to the other eye.

#include <QString>

class QWidget;

namespace lumetra {

class TDMPrincipal;
class TBIniSettings;

/// Modal; returns when the window is closed. eye: "OD" or "OS".
void openProgressionWindow(TDMPrincipal& dm, int patientCode, const QString& patientName, const QString& eye,
                           QWidget* parent);

/// The report's progression sentence (phrase group 9) from the same series as the window:
/// installed once the database is open. settings: the settings the reports are made with (null:
/// the running program's, as they stand when the report is composed); it must outlive the use.
void installReportProgression(TDMPrincipal& dm, const TBIniSettings* settings = nullptr);

} // namespace lumetra
