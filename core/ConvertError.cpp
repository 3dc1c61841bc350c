#include "ConvertError.h"

#include <cmath>

namespace lumetra {

EConvertError::EConvertError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

bool tryStrToInt(const QString& text, int& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    qlonglong v = 0;
    QString digits = t;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    if (digits.startsWith(u'$'))
        v = digits.mid(1).toLongLong(&ok, 16);
    else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = digits.mid(2).toLongLong(&ok, 16);
    else if (!digits.isEmpty() && digits.at(0).isDigit())
        v = digits.toLongLong(&ok, 10);
    if (!ok)
        return false;
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

QString quotedExcerpt(const QString& text, int maxChars)
{
    QString out = text.left(maxChars);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    if (text.size() > maxChars)
        out += QChar(0x2026);
    return out;
}

int strToInt(const QString& text)
{
    int value = 0;
    if (!tryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(quotedExcerpt(text)));
    return value;
}

bool tryStrToFloat(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(u','))
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double strToFloat(const QString& text)
{
    double value = 0;
    if (!tryStrToFloat(text, value))
        throw EConvertError(
            QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(quotedExcerpt(text)));
    return value;
}

} // namespace lumetra
