#include "AboutTexts.h"
#include "BoundModuleInfoSource.h"
#include "TestApp.h"
#include "UfrmSobre.h"

#include "MessageService.h"
#include "UBVersionInfo.h"

#include <QLabel>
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
    struct VersionRow
    {
        const char* text;
        int build;
        const char* shown;
    };
    const VersionRow versions[] = {
        {"2.4.1.0", 0, "2.4.1.0 stable"},
        {"2.3.0.17", 17, "2.3.0.17 release"},
        {"2.3.0.65536", 65536, "2.3.0.65536 stable"}, // only the low 16 bits count
        {"", 0, "- - -"},
    };
    for (const VersionRow& r : versions)
        EXPECT_EQ(versionLine(QString::fromLatin1(r.text), r.build), QString::fromLatin1(r.shown)) << r.text;

    struct ConeRow
    {
        const char* type;
        const char* rings;
    };
    const ConeRow cones[] = {{"1", "16 (cone pequeno)"},
                             {"2", "16 (cone grande)"},
                             {"3", "32 (1a versao)"},
                             {"4", "32 (atual)"},
                             {"5", "- - -"},
                             {"x", "- - -"}};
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

TEST(AboutWindow, FixedBorderAndConeHeadingsOverTheirValues)
{
    testApp();
    BoundModuleInfoSource modules;
    AboutInputs in;
    in.coneType = QStringLiteral("4");
    auto* about = new TfrmSobre([&] { return in; }, modules);
    about->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(about->minimumSize(), about->maximumSize()) << "the about window must not be resizable";
    EXPECT_GE(about->width(), 460);

    // Each heading stands on its own row, above and left of its caption and value, which share a row.
    auto geometryOf = [&](const char* name) {
        auto* w = about->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w ? QRect(w->mapTo(about, QPoint(0, 0)), w->size()) : QRect();
    };
    const QRect coneHeading = geometryOf("lblConeDescricao");
    const QRect ringsHeading = geometryOf("lblConeVersao");
    const QRect coneValue = geometryOf("lblTipoCone");
    const QRect ringsValue = geometryOf("lblNumeroAneis");
    EXPECT_LE(coneHeading.bottom(), coneValue.top());
    EXPECT_LE(coneValue.bottom(), ringsHeading.top());
    EXPECT_LE(ringsHeading.bottom(), ringsValue.top());
    for (const char* caption : {"Tipo do cone", "Número de anéis"}) {
        QLabel* label = nullptr;
        for (QLabel* l : about->findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8(caption))
                label = l;
        ASSERT_NE(label, nullptr) << caption;
        const QRect r(label->mapTo(about, QPoint(0, 0)), label->size());
        const QRect& value = QString::fromUtf8(caption).startsWith(u'T') ? coneValue : ringsValue;
        EXPECT_EQ(r.center().y(), value.center().y()) << caption << " shares its value's row";
        EXPECT_GT(r.left(), coneHeading.left()) << caption << " is indented under its heading";
    }
    EXPECT_EQ(about->shownTexts().ringCount, QStringLiteral("32 (atual)"));
    delete about;
}
