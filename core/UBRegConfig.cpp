#include "UBRegConfig.h"

#include "MessageService.h"

#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

namespace lumetra {

namespace {
const char* const kNames[6] = {"sDecimal", "sShortDate", "sThousand", "sTimeFormat", "s1159", "s2359"};

QString* field(RegionalFormats& f, int i)
{
    QString* fields[6] = {&f.decimal, &f.shortDate, &f.thousand, &f.timeFormat, &f.morning, &f.afternoon};
    return fields[i];
}
} // namespace

RegionalFormats workingFormats()
{
    return {QStringLiteral("."), QString::fromLatin1(kDateFormat),
            QStringLiteral(","), QString::fromLatin1(kTimeFormat),
            QString(),           QString()};
}

void applyProcessFormats()
{
    QLocale::setDefault(QLocale::c());
}

TBRegConfig::TBRegConfig(const QString& storePath) : m_store(storePath) {}

QString TBRegConfig::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/lumetra/regional.ini");
}

bool TBRegConfig::ReadUserFormats()
{
    m_open = false;
    if (!QFileInfo::exists(m_store.path()))
        return true;
    if (!m_store.isReadable()) {
        // The store is there but cannot be read: it stays "open" so that the working formats are
        // still written where possible, as with a registry value that failed to read.
        m_open = true;
        showMessage(QStringLiteral("Problemas ao ler registro"), QStringLiteral("ERRO"), MsgButtons::Ok,
                    MsgIcon::Error);
        return false;
    }
    if (!m_store.hasSection(sectionName()))
        return true;
    m_open = true;
    for (int i = 0; i < 6; ++i)
        *field(m_user, i) = m_store.readString(sectionName(), QLatin1String(kNames[i]));
    return true;
}

void TBRegConfig::SetProgramFormats(const QString& decimal, const QString& shortDate, const QString& thousand,
                                    const QString& timeFormat, const QString& morning,
                                    const QString& afternoon)
{
    m_program = {decimal, shortDate, thousand, timeFormat, morning, afternoon};
}

bool TBRegConfig::write(const RegionalFormats& formats)
{
    if (!m_open)
        return true;
    RegionalFormats f = formats;
    bool ok = true;
    for (int i = 0; i < 6; ++i)
        ok = m_store.writeString(sectionName(), QLatin1String(kNames[i]), *field(f, i)) && ok;
    return ok;
}

bool TBRegConfig::ApplyProgramFormats()
{
    applyProcessFormats();
    return write(m_program);
}

bool TBRegConfig::RestoreUserFormats()
{
    return write(m_user);
}

} // namespace lumetra
