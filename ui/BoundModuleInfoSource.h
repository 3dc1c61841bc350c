#pragma once
/// \file
/// The program's answer to ModuleInfoSource: the information binding for the entries, the
/// version stamp for the file version.

#include "ModuleInfoSource.h"

namespace lumetra {

class BoundModuleInfoSource : public ModuleInfoSource
{
public:
    std::optional<QStringList> mapInfo(const QString& modulePath) override;
    std::optional<QStringList> moduleInfo(const QString& modulePath) override;
    QString fileVersionNumbers(const QString& modulePath) override;
};

} // namespace lumetra
