#pragma once
/// \file
/// Opens "Evolução" for a patient from the browser: the series of the chosen eye, measured with
/// the running program's settings (cone, correction factor, Z0, INDICECONF, [REPETIBILIDADE]),
/// the window able to switch to the other eye.

#include <QString>

class QWidget;

namespace lumetra {

class TDMPrincipal;

/// Modal; returns when the window is closed. eye: "OD" or "OS".
void openProgressionWindow(TDMPrincipal& dm, int patientCode, const QString& patientName, const QString& eye,
                           QWidget* parent);

} // namespace lumetra
