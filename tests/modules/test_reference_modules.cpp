// Whatever measurement modules the workstation holds bind through their kind: map modules
// under Mapas/, capture, processing and backup modules under Modulos/. The files are found at
// run time, so modules added later are covered without touching this test.

#include "UBAberrometriaDLL.h"
#include "UBBackupDLL.h"
#include "UBCapturaDLL.h"
#include "UBCapturaOrtoDLL.h"
#include "UBInfoDLL.h"
#include "UBLCDLL.h"
#include "UBMapaDLL.h"
#include "UBMapasDLL.h"
#include "UBProcDLL.h"
#include "UBProcOrtoDLL.h"

#include "MessageService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

using namespace lumetra;

namespace {

QString stageDir()
{
    const char* env = std::getenv("LUMETRA_STAGE_DIR");
    return QString::fromLocal8Bit(env && *env ? env : LUMETRA_STAGE_DIR);
}

QFileInfoList modulesIn(const QString& subdir)
{
    return QDir(stageDir() + QLatin1Char('/') + subdir)
        .entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(ReferenceModules, MapModulesDescribeThemselvesAndBindAsTheirKind)
{
    const QFileInfoList files = modulesIn(QStringLiteral("Mapas"));
    if (files.isEmpty())
        GTEST_SKIP() << "no map modules in " << stageDir().toStdString() << "/Mapas";

    RecordingMessageService recorder;
    ScopedMessageService scoped(&recorder);
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        const QString name = file.fileName();
        SCOPED_TRACE(name.toStdString());

        const auto lines = UBInfoDLL::query(path, UBInfoDLL::SelectorInfoMapa);
        ASSERT_TRUE(lines.has_value()) << "binds for \"InfoMapa\"";
        ASSERT_GE(lines->size(), 3);
        EXPECT_FALSE(lines->at(0).trimmed().isEmpty()) << "display name";
        EXPECT_TRUE(lines->at(1) == QLatin1String("1") || lines->at(1) == QLatin1String("2")) << "kind";
        EXPECT_FALSE(lines->at(2).trimmed().isEmpty()) << "description";

        if (lines->at(1) == QLatin1String("2")) {
            UBMapasDLL mapas;
            EXPECT_TRUE(mapas.bind(path)) << "multi-map entries";
        } else if (name.contains(QLatin1String("LC"))) {
            UBLCDLL lc;
            EXPECT_TRUE(lc.bind(path));
        } else if (name.contains(QLatin1String("Aberrometria"))) {
            EXPECT_TRUE(UBAberrometriaDLL::shared().bind(path));
        } else {
            UBMapaDLL mapa;
            EXPECT_TRUE(mapa.bind(path)) << "map entries";
        }
    }
    EXPECT_TRUE(recorder.shown.isEmpty());
}

TEST(ReferenceModules, InstrumentModulesBindAsTheirKind)
{
    const QFileInfoList files = modulesIn(QStringLiteral("Modulos"));
    int checked = 0;
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        const QString name = file.fileName();
        const bool orto = name.contains(QLatin1String("Orto"));
        SCOPED_TRACE(name.toStdString());
        if (name.startsWith(QLatin1String("Captura"))) {
            UBCapturaDLL captura;
            UBCapturaOrtoDLL capturaOrto;
            EXPECT_TRUE(orto ? capturaOrto.bind(path) : captura.bind(path));
        } else if (name.startsWith(QLatin1String("Processamento"))) {
            UBProcDLL proc;
            UBProcOrtoDLL procOrto;
            EXPECT_TRUE(orto ? procOrto.bind(path) : proc.bind(path));
        } else if (name.startsWith(QLatin1String("Backup"))) {
            UBBackupDLL backup;
            EXPECT_TRUE(backup.bind(path));
        } else {
            continue;
        }
        // "Info" is optional; a module that has it names itself on line 1 (about window).
        if (const auto lines = UBInfoDLL::query(path, UBInfoDLL::SelectorInfo)) {
            EXPECT_FALSE(lines->value(0).trimmed().isEmpty()) << "\"Info\" line 1 is empty";
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no capture, processing or backup modules in " << stageDir().toStdString()
                     << "/Modulos";
}
