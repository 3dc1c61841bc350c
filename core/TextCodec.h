#pragma once
/// \file
/// The one text codec of the system. Files the system writes are Windows-1252 with CR LF line
/// ends; readers accept CR LF or LF. The settings file is Latin-1 (see the INI layer).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumetra {

/// Windows-1252 bytes of a text; characters the code page lacks become "?".
QByteArray toWin1252(const QString& text);
QString fromWin1252(const QByteArray& bytes);
/// A NUL-terminated Windows-1252 C string of the shared records (device, paths, a module's
/// fields); a null pointer is the empty text.
QString fromWin1252(const char* bytes);

/// Lines joined with CR LF, each line (the last included) ended by CR LF, as Windows-1252.
QByteArray joinLinesCrLf(const QStringList& lines);
/// Splits Windows-1252 text into lines: CR LF, LF, a bare CR or CR CR LF each end one line;
/// a final line end does not add an empty line.
QStringList splitLines(const QByteArray& bytes);

/// Writes the lines as a Windows-1252 CR LF text file, replacing it whole (written to a
/// temporary file first, so a failed write never leaves half a file). False on failure.
bool writeTextFile(const QString& path, const QStringList& lines);
/// Reads a text file as lines; false when it cannot be opened.
bool readTextFile(const QString& path, QStringList& lines);

/// The message for a text field holding a control character (any of U+0000..U+001F, line
/// breaks and tabs included, or U+007F): such a character breaks the report's lines, the DICOM
/// names and the settings file. Names the field and the character; empty when there is none.
QString controlCharacterProblem(const QString& fieldName, const QString& text);

} // namespace lumetra
