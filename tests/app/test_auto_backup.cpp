#include "AutoBackup.h"

#include "ConvertError.h"
#include "MessageService.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

// The summary as a backup module writes it: the date sits in characters 26..35 of line 6.
QStringList summaryWithDate(const QString& date)
{
    return {"Resumo", "", "", "", "", QStringLiteral("Data do último backup:   ") + date, "Drive: /media/x"};
}

struct FakeBackupWindow : BackupWindowPort
{
    QStringList details;
    QString pending = QStringLiteral("0");
    int* runs;
    int* closes;
    FakeBackupWindow(int* r, int* c) : runs(r), closes(c) {}
    void loadBackupState() override {}
    QStringList detailsLines() const override { return details; }
    QString pendingCountText() const override { return pending; }
    void runBackup() override { ++*runs; }
    void close() override { ++*closes; }
};

} // namespace

TEST(AutoBackup, ReadsTheDateFromTheSixthLine)
{
    ASSERT_EQ(summaryWithDate("03/02/2026")[5].mid(25, 10), QStringLiteral("03/02/2026"));
    EXPECT_EQ(lastBackupDate(summaryWithDate("03/02/2026")), QDate(2026, 2, 3));
    EXPECT_EQ(lastBackupDate(summaryWithDate("03\\02\\2026")), QDate(2026, 2, 3));
    EXPECT_THROW(lastBackupDate(summaryWithDate("nunca")), EConvertError);
    EXPECT_THROW(lastBackupDate({"só uma linha"}), EConvertError);
}

TEST(AutoBackup, ElapsedTimeRule)
{
    struct Row
    {
        QDate last;
        QDate today;
        int interval;
        int unit;
        bool due;
    };
    const Row rows[] = {
        // The 28th to the 3rd of the next month is 6 days: below a 7-day interval.
        {{2026, 1, 28}, {2026, 2, 3}, 7, 0, false},
        // ... but 34 days when a month more has gone by.
        {{2026, 1, 28}, {2026, 3, 3}, 7, 0, true},
        {{2026, 2, 1}, {2026, 2, 8}, 7, 0, true},
        {{2026, 2, 1}, {2026, 2, 7}, 7, 0, false},
        {{2026, 2, 10}, {2026, 2, 10}, 0, 0, true},
        {{2025, 12, 20}, {2026, 1, 5}, 1, 1, true}, // December to January is one month
        {{2026, 1, 31}, {2026, 2, 1}, 1, 1, true},
        {{2026, 1, 1}, {2026, 1, 31}, 1, 1, false},
        {{2025, 3, 15}, {2026, 3, 14}, 12, 1, true},
        {{2026, 1, 1}, {2026, 6, 1}, 1, 2, false},  // an unknown unit never asks for a backup
        {{2026, 3, 10}, {2026, 3, 1}, 7, 0, false}, // a date ahead of the clock
    };
    for (const Row& r : rows) {
        const AutoBackupRule rule{1, r.interval, r.unit, 0};
        EXPECT_EQ(elapsedTimeDue(rule, r.last, r.today), r.due)
            << r.last.toString("dd/MM/yyyy").toStdString() << " -> "
            << r.today.toString("dd/MM/yyyy").toStdString() << " interval " << r.interval << " unit "
            << r.unit;
    }
    EXPECT_EQ(elapsedDays(QDate(2026, 1, 28), QDate(2026, 2, 3)), 6);
    EXPECT_EQ(elapsedMonths(QDate(2025, 12, 31), QDate(2026, 1, 1)), 1);
}

TEST(AutoBackup, CheckRunsTheBackupOnlyWhenDueAndAlwaysClosesTheWindow)
{
    struct Row
    {
        int mode;
        int unit;
        QString date;
        QString pending;
        bool runs;
    };
    const Row rows[] = {
        {1, 0, "28/01/2026", "0", false}, // 6 days, interval 7
        {1, 0, "20/01/2026", "0", true},  // 14 days
        {2, 0, "", "5", true},            // pending 5 >= limit 5; no date needed
        {2, 0, "", "4", false},
        {3, 0, "20/01/2026", "99", false}, // unknown mode
    };
    for (const Row& r : rows) {
        int runs = 0, closes = 0;
        const AutoBackupRule rule{r.mode, 7, r.unit, 5};
        checkAutomaticBackup(rule, QDate(2026, 2, 3), [&] {
            auto w = std::make_unique<FakeBackupWindow>(&runs, &closes);
            w->details = summaryWithDate(r.date);
            w->pending = r.pending;
            return w;
        });
        EXPECT_EQ(runs, r.runs ? 1 : 0) << "mode " << r.mode << " " << r.date.toStdString();
        EXPECT_EQ(closes, 1) << "mode " << r.mode;
    }
}

TEST(AutoBackup, OffModeOpensNothingAndAnUnreadableValueStillClosesTheWindow)
{
    bool opened = false;
    checkAutomaticBackup(AutoBackupRule{0, 7, 0, 5}, QDate(2026, 2, 3), [&] {
        opened = true;
        return std::unique_ptr<BackupWindowPort>();
    });
    EXPECT_FALSE(opened);

    int runs = 0, closes = 0;
    EXPECT_THROW(checkAutomaticBackup(AutoBackupRule{2, 7, 0, 5}, QDate(2026, 2, 3),
                                      [&] {
                                          auto w = std::make_unique<FakeBackupWindow>(&runs, &closes);
                                          w->pending = QStringLiteral("muitos");
                                          return w;
                                      }),
                 EConvertError);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(runs, 0);
}

TEST(AutoBackup, WithoutABackupWindowTheCheckSaysSo)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    checkAutomaticBackup(AutoBackupRule{1, 7, 0, 5}, QDate(2026, 2, 3), [] { return nullptr; });
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Backup"));
}
