#include "AboutTexts.h"
#include "BoundModuleInfoSource.h"
#include "TestApp.h"
#include "UfrmSobre.h"

#include "MessageService.h"
#include "UBVersionInfo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

QString testModule(int variant)
{
    return QStringLiteral(LUMETRA_TEST_MODULES_DIR "/lumetra_test_module_%1.so").arg(variant);
}

} // namespace

TEST(AboutTexts, VersionLineAndConeTexts)
{
    struct VersionRow { const char* text; int build; const char* shown; };
    const VersionRow versions[] = {
        {"2.4.1.0", 0, "2.4.1.0 stable"},
        {"2.3.0.17", 17, "2.3.0.17 release"},
        {"2.3.0.65536", 65536, "2.3.0.65536 stable"}, // only the low 16 bits count
        {"", 0, "- - -"},
    };
    for (const VersionRow& r : versions)
        EXPECT_EQ(versionLine(QString::fromLatin1(r.text), r.build), QString::fromLatin1(r.shown)) << r.text;

    struct ConeRow { const char* type; const char* rings; };
    const ConeRow cones[] = {{"1", "16 (cone pequeno)"}, {"2", "16 (cone grande)"}, {"3", "32 (1a versao)"},
                             {"4", "32 (atual)"},        {"5", "- - -"},            {"x", "- - -"}};
    for (const ConeRow& r : cones)
        EXPECT_EQ(ringCountText(QString::fromLatin1(r.type)), QString::fromLatin1(r.rings)) << r.type;
}

TEST(AboutWindow, ShowsModulesThatAnswerAndDashesForTheRest)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    QTemporaryDir dir;
    BoundModuleInfoSource modules;
    AboutInputs in;
    in.versionText = QStringLiteral("2.3.0.17");
    in.buildNumber = 17;
    in.coneType = QStringLiteral("5");
    in.captureModule = testModule(5);                       // answers "Info"
    in.processingModule = testModule(1);                    // a map module: no "Info"
    in.orthoCaptureModule = dir.filePath("CapturaOrto.so"); // missing
    in.orthoProcessingModule = QString();

    frmSobre = new TfrmSobre([&] { return in; }, modules);
    frmSobre->show();
    const AboutTexts t = frmSobre->shownTexts();
    EXPECT_EQ(t.version, QStringLiteral("2.3.0.17 release"));
    EXPECT_EQ(t.capture.description, QStringLiteral("Módulo de captura de teste"));
    EXPECT_EQ(t.capture.version, TBVersionInfo::FileVersionNumbers(testModule(5)));
    EXPECT_FALSE(t.capture.version.isEmpty());
    EXPECT_EQ(t.processing.description, kNoValue);
    EXPECT_EQ(t.processing.version, kNoValue);
    EXPECT_EQ(t.orthoCapture.description, kNoValue);
    EXPECT_EQ(t.orthoProcessing.version, kNoValue);
    EXPECT_EQ(t.coneType, QStringLiteral("5"));
    EXPECT_EQ(t.ringCount, kNoValue);
    EXPECT_EQ(t.hardwareVersion, kNoValue);
    EXPECT_TRUE(recorder.shown.isEmpty());

    // The next showing reads the settings again.
    in.coneType = QStringLiteral("2");
    frmSobre->hide();
    frmSobre->show();
    EXPECT_EQ(frmSobre->shownTexts().ringCount, QStringLiteral("16 (cone grande)"));

    // Escape ends it as "Fechar" does: freed, reference cleared.
    frmSobre->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSobre, nullptr);
}
