#pragma once
// Shared by the binding tests: where the test modules are, whether a module is in memory, the
// echo log the test modules write, and a small exam with values that tell every probe apart.

#include <lumetra_module.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lumetra::test {

/// TEST_MODULE_DIR/<name>.so
QString testModule(const char* name);

/// Whether the library at path is loaded in this process (without loading it).
bool isLoaded(const QString& path);

/// Points LUMETRA_TEST_ECHO (and LUMETRA_TEST_RESULT, when set) at this test for its lifetime.
class EchoLog
{
public:
    EchoLog();
    ~EchoLog();
    QStringList lines() const;
    /// The last line, or empty.
    QString last() const;
    void setResult(int result);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

/// An exam whose matrices, counts and auxiliary values differ per argument:
/// m[mer][r] = 1 + mer + r/100, d[mer][r] = 40 + mer + r/100 (probes [0][0], [10][5],
/// [359][32]: 1,11.05,360.32 and 40,50.05,399.32), a[mer] = mer % 30 + 1 (probes 1,30),
/// aux 11,22,33,44.
struct TestExam
{
    TestExam();
    TLumetraMatrix m;
    TLumetraMatrix d;
    TLumetraRingCounts a;
    TLumetraAuxiliares aux;
};

/// RingCount 32, ConeType "4", clinic texts in Windows-1252; paths with ExamsDir "/dados/Exames".
struct TestRecords
{
    TestRecords();
    TInfosVK info{};
    TPathsVK paths{};
};

inline void* testWindow()
{
    return reinterpret_cast<void*>(0x1234);
}

} // namespace lumetra::test
