#pragma once
/// \file
/// Errors of the exam-data layer. The conversion error of a value that is not a number is
/// core's EConvertError; these cover files that cannot be written or read and computations
/// whose result is undefined.

#include <QString>
#include <stdexcept>

namespace lumetra {

/// A file or directory could not be created, written or read. The text names the path.
class EInOutError : public std::runtime_error
{
public:
    explicit EInOutError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// A computation whose result is undefined (for example keratometry over a zone without a
/// single measured value). Raised instead of letting a NaN reach the report.
class EMathError : public std::runtime_error
{
public:
    explicit EMathError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace lumetra
