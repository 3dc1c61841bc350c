#pragma once
/// \file
/// The one INI class of the system: the settings file, the model-eye file of the simulated
/// instrument and the backup state file all go through it.
///
/// The file is 8-bit text (Latin-1; bytes are decoded with the system's Windows-1252 codec, which
/// reads every Latin-1 letter the same way). Section and key names match without regard to case;
/// blanks (spaces, tabs) around names and values are not part of them. Lines starting with ';' or '#' are
/// comments. When a section or key occurs twice, the first occurrence is the one read and written.
/// Any mix of CR and LF ends a line (CR LF, LF, a bare CR, CR CR LF), so no value keeps a CR.
///
/// No handle is kept: every read opens, reads and closes the file, so a value written by anyone is
/// seen by the next read. A missing file reads as empty. A write changes the one line of its entry
/// (or adds the key at the end of its section, or the section at the end of the file) and keeps
/// every other byte of the file as it was; new lines end with CR LF.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumetra {

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QString& path) : m_path(path) {}

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    /// True when the file exists (a directory at the path does not count).
    bool exists() const;
    /// True when the file exists and could be read just now.
    bool isReadable() const;

    /// The value of section/key, or defaultValue when the file, the section or the key is missing.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    /// The value as an integer (decimal, or hexadecimal with "0x" / "$"); defaultValue when the key
    /// is missing or its value is not an integer.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    /// Integer value: 0 false, any other true; defaultValue when missing or not an integer.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    /// Section names in file order (first spelling of each, duplicates left out).
    QStringList sections() const;
    /// Key names of a section in file order (first spelling of each).
    QStringList keys(const QString& section) const;

    /// Writes one entry; line breaks in the value become blanks. False when the file cannot be written; the
    /// file is then unchanged (it is replaced through a temporary file).
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    /// Writes "1" or "0".
    bool writeBool(const QString& section, const QString& key, bool value);
    /// Removes the entry's line; true when the key is absent afterwards.
    bool deleteKey(const QString& section, const QString& key);

private:
    QString m_path;
};

} // namespace lumetra
