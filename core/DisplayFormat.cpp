#include "DisplayFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace lumetra::display {

QString date(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString time(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString examCaption(const QString& eye, const QDate& d, const QTime& t)
{
    return eye + QStringLiteral(" - ") + date(d) + QLatin1Char(' ') + time(t);
}

QString number(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    decimals = std::clamp(decimals, 0, 15);

    // The shortest decimal text that reads back as the value is what the user entered or
    // saw; rounding that text (not the binary value times 10^n) keeps 2.675 at 2.68.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const auto e = sci.find('e');
    std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : std::string());
    const int exponent = std::stoi(sci.substr(e + 1));
    // digits d0 d1 d2 ... stand for d0.d1d2... x 10^exponent: the integer part has
    // exponent + 1 digits (padded with zeros on either side as needed).
    int intDigits = exponent + 1;
    if (intDigits <= 0) {
        digits.insert(0, std::string(size_t(1 - intDigits), '0'));
        intDigits = 1;
    }
    const size_t keep = size_t(intDigits + decimals);
    if (digits.size() < keep)
        digits.append(keep - digits.size(), '0');

    std::string kept = digits.substr(0, keep);
    if (digits.size() > keep) {
        const std::string rest = digits.substr(keep);
        const bool aboveHalf =
            rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool half = rest[0] == '5' && !aboveHalf;
        const bool lastOdd = (kept.back() - '0') % 2 == 1;
        if (aboveHalf || (half && lastOdd)) {
            int i = int(kept.size()) - 1;
            for (; i >= 0 && kept[size_t(i)] == '9'; --i)
                kept[size_t(i)] = '0';
            if (i < 0) {
                kept.insert(0, "1");
                ++intDigits;
            } else {
                ++kept[size_t(i)];
            }
        }
    }

    std::string text = kept.substr(0, size_t(intDigits));
    const size_t firstNonZero = text.find_first_not_of('0');
    text = firstNonZero == std::string::npos ? std::string("0") : text.substr(firstNonZero);
    if (decimals > 0)
        text += '.' + kept.substr(size_t(intDigits));
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        text.insert(0, "-");
    return QString::fromLatin1(text.c_str());
}

QDate parseDate(const QString& text, bool* ok)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const auto m = form.match(text.trimmed());
    QDate d;
    if (m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (ok)
        *ok = d.isValid();
    return d;
}

QTime parseTime(const QString& text, bool* ok)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const auto m = form.match(text.trimmed());
    QTime t;
    if (m.hasMatch())
        t = QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                  m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (ok)
        *ok = t.isValid();
    return t;
}

QString degrees(double value_deg, int decimals)
{
    return number(value_deg, decimals) + QChar(0x00b0);
}

QString confidenceLabel()
{
    return QStringLiteral("Índice de confiança");
}

QString confidenceValue(double index)
{
    return number(index, 0);
}

QString confidence(double index)
{
    return confidenceLabel() + QStringLiteral(": ") + confidenceValue(index);
}

} // namespace lumetra::display
