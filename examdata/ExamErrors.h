#pragma once
/// \file
/// Errors of the exam-data layer. The conversion error of a value that is not a number is
/// core's EConvertError; these cover files that cannot be written or read and computations
/// whose result is undefined. Their text is Portuguese and shown as it is.

#include <QString>
#include <stdexcept>

namespace lumetra {

class EExamDataError : public std::runtime_error
{
public:
    explicit EExamDataError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// A file or directory could not be created, written or read. The text names the path.
class EInOutError : public EExamDataError
{
public:
    using EExamDataError::EExamDataError;
};

/// A computation whose result is undefined (for example keratometry over a zone without a
/// single measured value). Raised instead of letting a NaN reach the report.
class EMathError : public EExamDataError
{
public:
    using EExamDataError::EExamDataError;
};

} // namespace lumetra
