#pragma once
// A provisioned settings file in a temporary workstation directory: the real template with the
// workstation path substituted, written as Latin-1 like provisioning does.

#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in failure output.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumetra::test {

inline QByteArray provisionedSettings(const QString& stage)
{
    QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QStringLiteral("@STAGE@"), stage);
    return text.toLatin1();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

/// A temporary workstation directory holding VK1200.ini from the template.
class WorkstationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stage = dir.path();
        iniPath = stage + QStringLiteral("/VK1200.ini");
        const QByteArray bytes = provisionedSettings(stage);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(writeBytes(iniPath, bytes));
    }
    void set(const QString& section, const QString& key, const QString& value)
    {
        ASSERT_TRUE(IniFile(iniPath).writeString(section, key, value));
    }
    void remove(const QString& section, const QString& key)
    {
        ASSERT_TRUE(IniFile(iniPath).deleteKey(section, key));
    }

    QTemporaryDir dir;
    QString stage;
    QString iniPath;
};

} // namespace lumetra::test
