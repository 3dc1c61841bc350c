#pragma once
/// \file
/// TBVersionInfo: the version of the executable or of a measurement module.
///
/// The build stamps the text "a.b.c.d" into an ELF section ".lumetra_version" of every executable
/// and module. It is read from the file's section headers; the file is never loaded or run, so a
/// module that would not load still shows its version. A file that is not a 64-bit little-endian
/// ELF, is truncated, or has no such section has no version information.

#include <QString>

namespace lumetra {

class TBVersionInfo
{
public:
    /// Clears the held texts, then reads the stamp of the file and splits it. False when the file
    /// has no version information (texts stay empty).
    bool ReadVersionInfo(const QString& fileName);

    /// The stamp text, e.g. "2.3.0.17"; empty when none was read.
    QString VersionText() const { return m_text; }
    QString majorText() const { return m_major; }
    QString minorText() const { return m_minor; }
    QString releaseText() const { return m_release; }
    QString buildText() const { return m_build; }
    /// The minor part as a decimal integer; 0 when it is empty or not a number.
    int MinorVersion() const;
    /// The build part as a decimal integer; 0 when it is empty or not a number.
    int BuildNumber() const;

    /// The four numbers of the file's stamp as "%d.%d.%d.%d"; empty when the file has no version
    /// information or its stamp is not four numbers.
    static QString FileVersionNumbers(const QString& fileName);

    /// The stamp text of a file, empty when it has none.
    static QString readStamp(const QString& fileName);

    /// Splits at the dots: major is the text before the first ".", minor and release likewise from
    /// the rest, build what remains. A part without a dot left to split at is empty and the rest
    /// carries on, so a text without dots gives empty major, minor, release and all of it as build.
    static void split(const QString& text, QString& major, QString& minor, QString& release, QString& build);

private:
    QString m_text, m_major, m_minor, m_release, m_build;
};

} // namespace lumetra
