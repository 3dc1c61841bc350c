#pragma once
/// \file
/// The optional progression sentence of an eye paragraph (phrase group 9 of the eye boxes):
/// the verdict of the eye's exams over time up to the reported exam, the same sentence the
/// "Evolução" window shows. The report layer sits below the window that judges a series, so the
/// program (and lumetra-cli) installs the provider that answers it; without one the sentence
/// says the evolution was not assessed.

#include <QString>

#include <functional>

namespace lumetra::report {

/// The verdict of the patient's eye ("OD"/"OS") judged on its exams up to and including examCode;
/// empty when it cannot be said.
using ProgressionVerdictProvider = std::function<QString(int patientCode, const QString& eye, int examCode)>;

void setProgressionVerdictProvider(ProgressionVerdictProvider provider);
/// The installed provider's answer; empty without a provider.
QString progressionVerdictFor(int patientCode, const QString& eye, int examCode);

/// The phrase with its fields: {EVOLUCAO} the verdict (without its final full stop), {AVISO}
/// "auxílio à decisão, não diagnóstico". A phrase without fields stays as it is; without a
/// verdict the sentence says the evolution was not assessed.
QString progressionPhrase(const QString& phrase, const QString& verdict);

} // namespace lumetra::report
