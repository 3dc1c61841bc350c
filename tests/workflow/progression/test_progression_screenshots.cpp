// Screenshots of the "Evolução" window on a real X server (Xvfb with a window manager), on a
// growing cone and on a stable one, at 1280 x 720 and 1600 x 1000: the window fits the screen
// with its buttons, and is neither blank nor unreadable.
#include "Readability.h"
#include "RenderedSeries.h"
#include "ScreenshotDisplay.h"

#include "progression/UfrmEvolucao.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

void shoot(TfrmEvolucao& window, const QString& name)
{
    bool active = false;
    QImage shot = grabActive(window, &active);
    for (int attempt = 0; attempt < 4 && (!active || distinctColours(shot) < 8); ++attempt) {
        settle(500);
        shot = grabActive(window, &active);
    }
    EXPECT_TRUE(active) << name.toStdString();
    EXPECT_GE(distinctColours(shot), 8) << name.toStdString() << " came out blank";
    const QRect avail = window.screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(window.frameGeometry())) << name.toStdString() << " does not fit the screen";
    for (const char* button : {"btnExportarCsv", "btnExportarPng", "btnFechar"}) {
        auto* b = window.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        EXPECT_TRUE(avail.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            << button << " off the screen";
    }
    EXPECT_EQ(unreadable(buttonReadability(window, shot, window.frameGeometry().topLeft()))
                  .join("; ")
                  .toStdString(),
              "")
        << name.toStdString();
    saveArtifact(shot, name);
}

} // namespace

// One program per screen size (the test's CMake), each with its own X server.
TEST(ProgressionScreenshots, LUMETRA_SCREEN_CASE)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    RenderedClinic growing;
    ASSERT_TRUE(growing.ready());
    QDate date(2025, 1, 10);
    int seed = 900;
    for (const double h : RenderedClinic::kGrowingHeights_um) {
        growing.store(RenderedClinic::cone(h), date, 95, ++seed);
        date = date.addMonths(4);
    }
    growing.store(RenderedClinic::cone(35.0), QDate(2025, 3, 1), 60, ++seed); // greyed: low confidence
    RenderedClinic stable;
    ASSERT_TRUE(stable.ready());
    date = QDate(2025, 1, 10);
    for (int i = 0; i < 5; ++i, date = date.addMonths(3))
        stable.store(RenderedClinic::cone(30.0), date, 95, 950 + i, 6);

    struct Shot
    {
        RenderedClinic* clinic;
        const char* name;
    };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    {
        for (const Shot& s : {Shot{&growing, "crescente"}, Shot{&stable, "estavel"}}) {
            TfrmEvolucao window(s.clinic->load(), QStringLiteral("Paciente Ceratocone"));
            window.setTableMode(TfrmEvolucao::TableMode::FromBaseline);
            shoot(window, QStringLiteral("evolucao-%1-%2x%3.png")
                              .arg(QString::fromLatin1(s.name))
                              .arg(screen.width())
                              .arg(screen.height()));
            window.close();
        }
    }
}
