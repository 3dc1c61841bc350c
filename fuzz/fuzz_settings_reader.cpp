// libFuzzer target: the settings file, damaged at will. The load either stops with a
// conversion error or caches values; the check names the first bad one; a key written into
// the file reads back as written, and every key read before reads the same afterwards.
#include "ConvertError.h"
#include "Globals.h"
#include "IniFile.h"
#include "MessageService.h"
#include "UBIniSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace lumetra;

namespace {

class Silent : public MessageService
{
public:
    MsgAnswer show(const Message&) override { return MsgAnswer::Ok; }
};

QTemporaryDir* g_dir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Silent silent;
    setMessageService(&silent);
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("VK1200.ini"));
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TBIniSettings settings;
    settings.setFileNameOverride(path);
    try {
        settings.LoadAll();
        (void)settings.CheckValues();
        (void)PublishSettingsBestEffort(settings);
    } catch (const EConvertError&) {
        // A value converted during the load: the load stops there, as it must.
    }

    IniFile ini(path);
    const QStringList sections = ini.sections();
    QList<QPair<QString, QString>> before;
    for (const QString& s : sections.mid(0, 4))
        for (const QString& k : ini.keys(s).mid(0, 8))
            before.append({s + u'\n' + k, ini.readString(s, k)});
    if (!ini.writeString(QStringLiteral("VK"), QStringLiteral("FuzzKey"), QStringLiteral("valor 1")))
        return 0;
    if (ini.readString(QStringLiteral("VK"), QStringLiteral("FuzzKey")) != QStringLiteral("valor 1"))
        std::abort(); // a key written cannot be read back
    for (const auto& [where, value] : before) {
        const QString s = where.section(u'\n', 0, 0), k = where.section(u'\n', 1);
        if (s.compare(QStringLiteral("VK"), Qt::CaseInsensitive) == 0 &&
            k.compare(QStringLiteral("FuzzKey"), Qt::CaseInsensitive) == 0)
            continue;
        if (ini.readString(s, k) != value)
            std::abort(); // a write damaged another value
    }
    return 0;
}
