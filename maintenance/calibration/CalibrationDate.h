#pragma once
/// \file
/// The date of the last calibration (MODULOS/ULTIMACALIB): its text form, and the start-up
/// reminder when it is getting old.

#include <QDateTime>
#include <QString>

#include <optional>

namespace lumetra {

/// "dd/MM/yyyy HH:mm:ss"; the time is left out when it is exactly midnight.
QString formatCalibrationDate(const QDateTime& when);
/// The stored text read back ("dd/MM/yyyy" with or without " HH:mm:ss"); nullopt for an empty
/// or unreadable text (a missing key reads as an error text).
std::optional<QDateTime> parseCalibrationDate(const QString& text);
/// What the window's last-calibration label shows: the stored date as stored, or "nunca calibrado".
QString lastCalibrationCaption(const QString& storedText);

/// OPCOES/DIASCALIBRACAO: days after which the start-up reminds the operator to calibrate.
inline const QString kCalibrationDaysKey = QStringLiteral("DIASCALIBRACAO");
inline constexpr int kDefaultCalibrationDays = 30;
/// The setting's text as a number of days: missing, blank or not a whole number gives the
/// default; 0 or less turns the reminder off.
int calibrationReminderDays(const QString& settingText);

/// The start-up reminder, or empty when none is due: the calibration is more than maxDays days
/// old on today. An empty or unreadable date says nothing here (the calibration window shows
/// "nunca calibrado"); maxDays <= 0 turns the reminder off.
QString calibrationReminder(const QString& storedText, int maxDays, const QDate& today);

} // namespace lumetra
