#include "BuildInfo.h"

#include "lumetra_revision.h"

namespace lumetra {

QString programVersionText()
{
    return QStringLiteral(LUMETRA_VERSION_TEXT);
}

QString sourceRevision()
{
    return QStringLiteral(LUMETRA_SOURCE_REVISION);
}

} // namespace lumetra
