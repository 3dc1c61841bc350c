#include "MapButtons.h"
#include "MapFixture.h"
#include "TestApp.h"

#include "BoundModuleInfoSource.h"
#include "MessageService.h"

#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct CountingProgress
{
    int advanced = 0;
    std::function<void(int)> advance()
    {
        return [this](int p) { advanced += p; };
    }
};

} // namespace

TEST(MapButtons, BuiltFromARealMapDirectory)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    MapDirectory maps;
    BoundModuleInfoSource modules;
    CountingProgress progress;
    const MapToolbarModel model = buildMapButtons(maps.path(), modules, progress.advance());

    // Seven module files found (the directory "Pasta.so" is none); the one without "InfoMapa"
    // gets no button.
    EXPECT_EQ(progress.advanced, 7 * kMapButtonProgressStep);
    struct Row
    {
        const char* caption;
        const char* hint;
        int image;
        MapClickTarget target;
    };
    const Row rows[] = {
        // Processed from the last name to the first: Tangencial takes the first own picture.
        {"Axial", "Mapa de Refração", 3, MapClickTarget::SingleMap},
        {"Duplo", "Duas linhas", 1, MapClickTarget::SingleMap},
        {"estranho", "Tipo estranho", 1, MapClickTarget::MultiMap},
        {"MultiMapas", "Comparação", 1, MapClickTarget::MultiMap},
        {"Refrativo", "Mapa de Refração", 1, MapClickTarget::SingleMap},
        {"Tangencial", "Mapa de Refração", 2, MapClickTarget::SingleMap},
    };
    ASSERT_EQ(model.buttons.size(), int(std::size(rows)));
    for (int i = 0; i < model.buttons.size(); ++i) {
        const MapButton& b = model.buttons[i];
        EXPECT_EQ(b.caption, QString::fromLatin1(rows[i].caption)) << i;
        EXPECT_EQ(b.hint, QString::fromUtf8(rows[i].hint)) << rows[i].caption;
        EXPECT_EQ(b.imageIndex, rows[i].image) << rows[i].caption;
        EXPECT_EQ(b.target, rows[i].target) << rows[i].caption;
        EXPECT_EQ(b.modulePath, maps.dir.filePath(b.caption + ".so"));
    }

    // Four entries per module that reports three lines, in processing order; "Duplo" has none.
    ASSERT_EQ(model.moduleList.size(), 5 * 4);
    const QString version = model.moduleList[3];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    const QStringList single{QStringLiteral("Mapa de Refração"), "Simples", "Mapa simples de teste", version};
    EXPECT_EQ(model.moduleList.mid(0, 4), single); // Tangencial
    EXPECT_EQ(model.moduleList.mid(4, 4), single); // Refrativo
    EXPECT_EQ(model.moduleList.mid(8, 4),
              (QStringList{QStringLiteral("Comparação"), "Assistente", "Assistente de teste", version}));
    EXPECT_EQ(model.moduleList.mid(12, 4), (QStringList{"Tipo estranho", "", "Sem tipo", version}));
    EXPECT_EQ(model.moduleList.mid(16, 4), single); // Axial

    // Image lists: the toolbar's own two pictures, then Tangencial's and Axial's halves.
    ASSERT_EQ(model.hotImages.size(), 4);
    ASSERT_EQ(model.normalImages.size(), 4);
    for (int i : {2, 3}) {
        const QImage& hot = model.hotImages[i];
        const QImage& normal = model.normalImages[i];
        EXPECT_EQ(hot.size(), QSize(24, 24));
        EXPECT_EQ(qAlpha(hot.pixel(1, 1)), 0) << "magenta is transparent";
        EXPECT_EQ(qAlpha(normal.pixel(1, 1)), 0);
        EXPECT_EQ(hot.pixel(12, 12), qRgb(200, 30, 30));
        EXPECT_EQ(normal.pixel(12, 12), qRgb(30, 30, 200));
    }
    EXPECT_TRUE(recorder.shown.isEmpty());
}

TEST(MapButtons, MissingDirectoryGivesNoButtons)
{
    BoundModuleInfoSource modules;
    CountingProgress progress;
    const MapToolbarModel model =
        buildMapButtons(QStringLiteral("/nao/existe/Mapas"), modules, progress.advance());
    EXPECT_TRUE(model.buttons.isEmpty());
    EXPECT_TRUE(model.moduleList.isEmpty());
    EXPECT_EQ(model.hotImages.size(), 2);
    EXPECT_EQ(progress.advanced, 0);
}

TEST(MapButtons, ToolbarGetsOneButtonPerModelEntry)
{
    testApp();
    MapDirectory maps;
    BoundModuleInfoSource modules;
    const MapToolbarModel model = buildMapButtons(maps.path(), modules);
    QToolBar tlbMapas;
    QStringList clicked;
    fillMapToolbar(tlbMapas, model, [&](const MapButton& b) {
        clicked << b.caption + (b.target == MapClickTarget::SingleMap ? ":MapaClick" : ":MapasClick");
    });
    const QList<QToolButton*> tools = tlbMapas.findChildren<QToolButton*>(QRegularExpression("^btnMapa"));
    QStringList captions;
    for (QToolButton* t : tools)
        captions << t->text();
    EXPECT_EQ(captions, (QStringList{"Axial", "Duplo", "estranho", "MultiMapas", "Refrativo", "Tangencial"}));
    EXPECT_EQ(tools[3]->toolTip(), QStringLiteral("Comparação"));
    EXPECT_FALSE(tools[0]->icon().isNull());
    tools[0]->click();
    tools[3]->click();
    EXPECT_EQ(clicked, (QStringList{"Axial:MapaClick", "MultiMapas:MapasClick"}));
}

TEST(MapButtons, StagedReferenceMapModulesEachGetAButtonWithTheirPicture)
{
    const QDir staged(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas"));
    const QStringList files = staged.entryList({"*.so"}, QDir::Files);
    if (files.isEmpty())
        GTEST_SKIP() << "no map modules staged";
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    BoundModuleInfoSource modules;
    const MapToolbarModel model = buildMapButtons(staged.path(), modules);
    ASSERT_EQ(model.buttons.size(), files.size());
    EXPECT_EQ(model.moduleList.size(), 4 * files.size()) << "every reference module reports three lines";
    for (const MapButton& b : model.buttons) {
        EXPECT_FALSE(b.hint.isEmpty()) << b.caption.toStdString();
        if (staged.exists(b.caption + ".bmp")) {
            EXPECT_GE(b.imageIndex, 2) << b.caption.toStdString();
        }
    }
    EXPECT_TRUE(recorder.shown.isEmpty());
}
