#pragma once
/// \file
/// The regional formats the system works in, and TBRegConfig, which swaps them into the user's
/// regional store while the program runs and puts the user's own back at the end.
///
/// Dates, times and decimal numbers in the settings file, the exam files and the reports are
/// written and read in the working formats below, whatever the user has chosen: format with
/// kDateFormat / kTimeFormat / kDateTimeFormat and QLocale::c() (or after applyProcessFormats()).
///
/// The user's store is a small INI file (default "<config>/lumetra/regional.ini", section
/// "Control Panel/International") holding the six values sDecimal, sShortDate, sThousand,
/// sTimeFormat, s1159 and s2359.

#include "IniFile.h"

#include <QString>

namespace lumetra {

inline constexpr char kDateFormat[] = "dd/MM/yyyy";
inline constexpr char kTimeFormat[] = "HH:mm:ss";
inline constexpr char kDateTimeFormat[] = "dd/MM/yyyy HH:mm:ss";
inline constexpr char kDecimalSeparator = '.';

/// The six regional values, in the order of the store.
struct RegionalFormats
{
    QString decimal;    ///< sDecimal
    QString shortDate;  ///< sShortDate
    QString thousand;   ///< sThousand
    QString timeFormat; ///< sTimeFormat
    QString morning;    ///< s1159
    QString afternoon;  ///< s2359

    bool operator==(const RegionalFormats&) const = default;
};

/// ".", "dd/MM/yyyy", ",", "HH:mm:ss", "", "".
RegionalFormats workingFormats();

/// Makes the process format numbers with "." decimals (QLocale::setDefault with the C locale,
/// whose group separator is "," and which writes no digit grouping), whatever the user's locale is.
void applyProcessFormats();

class TBRegConfig
{
public:
    /// The store at storePath; nothing is read yet.
    explicit TBRegConfig(const QString& storePath = defaultStorePath());

    /// "<generic config location>/lumetra/regional.ini".
    static QString defaultStorePath();
    static QString sectionName() { return QStringLiteral("Control Panel/International"); }

    /// Reads the user's six values. The store is opened without being created: when it or its
    /// section does not exist nothing is read and the later writes do nothing. When it exists but
    /// cannot be read, shows "Problemas ao ler registro" (caption "ERRO") and returns false.
    bool ReadUserFormats();
    /// Stores the working formats, in the order of the store.
    void SetProgramFormats(const QString& decimal, const QString& shortDate, const QString& thousand,
                           const QString& timeFormat, const QString& morning, const QString& afternoon);
    void SetProgramFormats(const RegionalFormats& formats) { m_program = formats; }
    /// Applies the working formats to this process (applyProcessFormats) and writes them to the
    /// store when it was opened; false when that write failed.
    bool ApplyProgramFormats();
    /// Writes the user's values back to the store when it was opened; false when that write failed.
    bool RestoreUserFormats();

    bool isOpen() const { return m_open; }
    RegionalFormats userFormats() const { return m_user; }
    RegionalFormats programFormats() const { return m_program; }

private:
    bool write(const RegionalFormats& formats);

    IniFile m_store;
    bool m_open = false;
    RegionalFormats m_user;
    RegionalFormats m_program;
};

} // namespace lumetra
