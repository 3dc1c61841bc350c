#pragma once
/// \file
/// The one way dates, times and numbers are shown "as text": the regional short date
/// dd/MM/yyyy, the time HH:mm:ss, and numbers with "." whatever the workstation's locale
/// (pt_BR writes a comma), rounded half to even. Every window, caption and report line that
/// shows one of these goes through here, so that a caption read back finds its row again.

#include <QDate>
#include <QString>
#include <QTime>

namespace lumetra::display {

/// "dd/MM/yyyy"; empty text for an invalid date.
QString date(const QDate& d);
/// "HH:mm:ss" (milliseconds are not shown); empty text for an invalid time.
QString time(const QTime& t);
/// An exam's caption in the lists: "OD - dd/MM/yyyy HH:mm:ss".
QString examCaption(const QString& eye, const QDate& d, const QTime& t);
/// `value` with exactly `decimals` decimals (0..15), "." as separator, no thousands
/// separator. Rounded half to even on the shortest decimal text that reads back as `value`
/// (0.125 -> "0.12", 2.675 -> "2.68", 2.5 -> "2"); a result of zero carries no minus sign.
/// "nan" / "inf" / "-inf" for values that are not numbers.
QString number(double value, int decimals);
/// An angle with the degree sign: "97°" (never the ordinal sign "º"); `decimals` as number().
QString degrees(double value_deg, int decimals = 0);
/// The confidence index as every window shows it: "Índice de confiança: 99", rounded half to
/// even to a whole number, as the patient data lines carry it; its label and value apart for
/// windows that set them in two places.
QString confidence(double index);
QString confidenceLabel();
QString confidenceValue(double index);
/// "dd/MM/yyyy" (also d/M/yyyy), surrounding blanks ignored; an invalid date and *ok false
/// for anything else.
QDate parseDate(const QString& text, bool* ok = nullptr);
/// "HH:mm:ss" or "HH:mm" (also H:m:s), surrounding blanks ignored; an invalid time and *ok
/// false for anything else.
QTime parseTime(const QString& text, bool* ok = nullptr);

} // namespace lumetra::display
