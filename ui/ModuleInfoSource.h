#pragma once
/// \file
/// What the windows ask of a module file without calling its measurement entries: the lines of
/// its information entries and its file version. The program answers through the information
/// binding and the version reader; tests may answer from a table.

#include <QString>
#include <QStringList>
#include <optional>

namespace lumetra {

class ModuleInfoSource
{
public:
    virtual ~ModuleInfoSource() = default;
    /// Lines written by "InfoMapa"; nullopt when the file cannot be bound for that entry.
    virtual std::optional<QStringList> mapInfo(const QString& modulePath) = 0;
    /// Lines written by "Info"; nullopt when the file cannot be bound for that entry.
    virtual std::optional<QStringList> moduleInfo(const QString& modulePath) = 0;
    /// The file's version as "a.b.c.d"; empty when it has none.
    virtual QString fileVersionNumbers(const QString& modulePath) = 0;
};

} // namespace lumetra
