// Screenshots of the backup window on a real X server (Xvfb) before, during and after a backup
// of a small workstation, saved under LUMETRA_ARTIFACTS_DIR. Without an X server the test
// skips, except in CI where it fails.
#include "BackupFixture.h"
#include "Readability.h"
#include "ScreenshotDisplay.h"

#include "backup/UfrmBackup.h"

#include <QLabel>

using namespace lumetra;
using namespace lumetra::test;

namespace {

/// The window active on the screen, checked not blank and its buttons readable, then saved.
QImage shoot(QWidget& window, const QString& name)
{
    bool active = false;
    QImage shot = grabActive(window, &active);
    // A loaded machine may take longer than one wait to activate and paint the window: it is
    // given a few more before the picture counts.
    for (int attempt = 0; attempt < 4 && (!active || distinctColours(shot) < 3); ++attempt) {
        settle(500);
        shot = grabActive(window, &active);
    }
    EXPECT_TRUE(active) << name.toStdString();
    EXPECT_GE(distinctColours(shot), 3) << name.toStdString() << " came out blank";
    // Disabled buttons are meant to look faint; the ones that can be pressed must be readable.
    QList<TextReadability> enabled;
    for (const TextReadability& r : buttonReadability(window, shot, window.frameGeometry().topLeft()))
        if (const QWidget* b = window.findChild<QWidget*>(r.control); !b || b->isEnabled())
            enabled << r;
    EXPECT_EQ(unreadable(enabled).join("; ").toStdString(), "") << name.toStdString();
    saveArtifact(shot, name);
    return shot;
}

/// Answers every message, and takes the "during" picture when the new-disc question comes.
class PictureTakingMessages : public RecordingMessageService
{
public:
    QWidget* window = nullptr;
    QImage during;
    MsgAnswer show(const Message& m) override
    {
        if (m.text.startsWith(QStringLiteral("Insira um NOVO disco")) && window && during.isNull())
            during = shoot(*window, QStringLiteral("backup-during.png"));
        return RecordingMessageService::show(m);
    }
};

} // namespace

TEST(BackupScreenshots, BeforeDuringAndAfterABackup)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    BackupWorkstation w;
    w.populate();
    PictureTakingMessages messages;
    ScopedMessageService scope(&messages);

    TfrmBackup window(*w.dm, w.paths);
    messages.window = &window;
    window.show();
    shoot(window, QStringLiteral("backup-before.png"));
    EXPECT_EQ(window.findChild<QLabel*>("lblExamesSemBackup")->text(), "4");

    // The medium looks full at the first look, so the run stops at the new-disc question
    // halfway (the preparation done); then there is room.
    int asked = 0;
    window.session().freeBytes = [&](const QString&) {
        return ++asked == 1 ? qint64(1024) : qint64(1) << 40;
    };
    window.btnIniciarBkpClick();
    ASSERT_TRUE(window.lastBackup().ok) << window.lastBackup().message.toStdString();
    ASSERT_FALSE(messages.during.isNull());
    shoot(window, QStringLiteral("backup-after.png"));
    EXPECT_EQ(window.findChild<QLabel*>("lblStatus")->text(), "Backup finalizado!");
    EXPECT_EQ(window.findChild<QLabel*>("lblExamesSemBackup")->text(), "0");
    window.close();
}
