#include "ModuleTestSupport.h"

#include "TextCodec.h"

#include <QFile>

#include <cstdlib>
#include <dlfcn.h>

namespace lumetra::test {

QString testModule(const char* name)
{
    return QStringLiteral(TEST_MODULE_DIR "/") + QLatin1String(name) + QStringLiteral(".so");
}

bool isLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

EchoLog::EchoLog() : m_path(m_dir.filePath(QStringLiteral("echo.txt")))
{
    setenv("LUMETRA_TEST_ECHO", QFile::encodeName(m_path).constData(), 1);
    unsetenv("LUMETRA_TEST_RESULT");
}

EchoLog::~EchoLog()
{
    unsetenv("LUMETRA_TEST_ECHO");
    unsetenv("LUMETRA_TEST_RESULT");
}

QStringList EchoLog::lines() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return splitLines(f.readAll());
}

QString EchoLog::last() const
{
    const QStringList l = lines();
    return l.isEmpty() ? QString() : l.last();
}

void EchoLog::setResult(int result)
{
    setenv("LUMETRA_TEST_RESULT", QByteArray::number(result).constData(), 1);
}

TestExam::TestExam()
{
    for (int mer = 0; mer < LUMETRA_MERIDIANS; ++mer) {
        a[mer] = mer % 30 + 1;
        for (int r = 0; r < LUMETRA_RING_COLUMNS; ++r) {
            m[mer][r] = 1 + mer + r / 100.0;
            d[mer][r] = 40 + mer + r / 100.0;
        }
    }
    aux[0] = 11;
    aux[1] = 22;
    aux[2] = 33;
    aux[3] = 44;
}

TestRecords::TestRecords()
{
    info.ModelType = LUMETRA_MODEL_VK1200PX;
    info.ConeType = "4";
    info.CorrectionFactor = 0.0125;
    info.Z0 = 71.5;
    info.RingCount = 32;
    info.ClinicName = "Cl\xednica Vis\xe3o";
    info.ClinicAddress = "Rua A, 10";
    info.ClinicCityState = nullptr; // an empty text
    info.ClinicPhone = "0800";
    paths.ExamsDir = "/dados/Exames";
}

} // namespace lumetra::test
