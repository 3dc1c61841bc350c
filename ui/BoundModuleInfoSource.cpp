#include "BoundModuleInfoSource.h"

#include "UBInfoDLL.h"
#include "UBVersionInfo.h"

namespace lumetra {

std::optional<QStringList> BoundModuleInfoSource::mapInfo(const QString& modulePath)
{
    return UBInfoDLL::query(modulePath, UBInfoDLL::SelectorInfoMapa);
}

std::optional<QStringList> BoundModuleInfoSource::moduleInfo(const QString& modulePath)
{
    return UBInfoDLL::query(modulePath, UBInfoDLL::SelectorInfo);
}

QString BoundModuleInfoSource::fileVersionNumbers(const QString& modulePath)
{
    return TBVersionInfo::FileVersionNumbers(modulePath);
}

} // namespace lumetra
