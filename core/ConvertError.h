#pragma once
/// \file
/// The conversion error: raised when a text that must be a number is not one. Its text quotes
/// the offending value, e.g. "'abc' não é um valor inteiro válido". Operations that convert a
/// value stop at the first failure; the application's general error handler shows the text.

#include <QString>
#include <stdexcept>

namespace lumetra {

class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// Integer in decimal, or hexadecimal with a "0x" or "$" prefix; blanks around it are allowed.
/// Throws EConvertError for anything else, including values outside 32 bits.
int strToInt(const QString& text);
/// Same as strToInt, without throwing.
bool tryStrToInt(const QString& text, int& value);
/// Real number with "." as the decimal separator (the system's working format).
/// Throws EConvertError for anything else.
double strToFloat(const QString& text);
bool tryStrToFloat(const QString& text, double& value);

/// The text as a message may quote it: at most maxChars characters (then "…"), control
/// characters shown as "?", so that a damaged file cannot fill or garble a message box.
QString quotedExcerpt(const QString& text, int maxChars = 64);

} // namespace lumetra
