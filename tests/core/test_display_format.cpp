// What the windows show "as text": dates, times, exam captions and numbers, the same whatever
// the workstation's locale, and read back by the same rules.

#include "DisplayFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace lumetra;

TEST(DisplayFormat, Numbers)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, "0.00"},
        {43.25, 2, "43.25"},
        {-43.25, 2, "-43.25"},
        {7.8, 4, "7.8000"},
        {1234567.891, 2, "1234567.89"}, // no thousands separator
        // Half to even on the value as it reads: the binary neighbours of these halves do not
        // tip the result.
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.675, 2, "2.68"},
        {1.005, 2, "1.00"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {87.5, 0, "88"},
        {86.5, 0, "86"},
        {0.5, 0, "0"},
        {9.995, 2, "10.00"},
        {99.96, 1, "100.0"},
        {0.0001, 2, "0.00"},
        {-0.001, 2, "0.00"}, // a zero result has no sign
        {-0.0, 1, "0.0"},
        {1e-7, 7, "0.0000001"},
        {1e21, 0, "1000000000000000000000"},
        {0.1 + 0.2, 15, "0.300000000000000"},
        {12.3456, 0, "12"},
        {12.3456, -1, "12"}, // clamped to 0
        {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    // A pt_BR workstation writes a comma with the C library and with QLocale's default.
    std::setlocale(LC_ALL, "pt_BR.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const Case& c : cases)
        EXPECT_EQ(display::number(c.value, c.decimals).toStdString(), c.text)
            << c.value << " with " << c.decimals;
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

TEST(DisplayFormat, DatesTimesAndCaptions)
{
    EXPECT_EQ(display::date(QDate(2025, 3, 4)), QStringLiteral("04/03/2025"));
    EXPECT_EQ(display::date(QDate()), QString());
    EXPECT_EQ(display::time(QTime(9, 5, 7, 999)), QStringLiteral("09:05:07"));
    EXPECT_EQ(display::time(QTime()), QString());
    EXPECT_EQ(display::examCaption(QStringLiteral("OD"), QDate(2025, 12, 31), QTime(23, 59, 59)),
              QStringLiteral("OD - 31/12/2025 23:59:59"));

    struct DateCase
    {
        const char* text;
        QDate date;
    };
    const DateCase dates[] = {
        {"04/03/2025", QDate(2025, 3, 4)},
        {" 4/3/2025 ", QDate(2025, 3, 4)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"29/02/2025", QDate()},
        {"31/04/2025", QDate()},
        {"2025-03-04", QDate()},
        {"04/03/25", QDate()},
        {"", QDate()},
        {"04/03/2025 10:00", QDate()},
    };
    for (const DateCase& c : dates) {
        bool ok = !c.date.isValid();
        EXPECT_EQ(display::parseDate(QString::fromLatin1(c.text), &ok), c.date) << c.text;
        EXPECT_EQ(ok, c.date.isValid()) << c.text;
    }

    struct TimeCase
    {
        const char* text;
        QTime time;
    };
    const TimeCase times[] = {
        {"09:05:07", QTime(9, 5, 7)},
        {"9:5:7", QTime(9, 5, 7)},
        {"23:59", QTime(23, 59)},
        {"24:00:00", QTime()},
        {"12:60:00", QTime()},
        {"12:00:61", QTime()},
        {"", QTime()},
        {"12h00", QTime()},
    };
    for (const TimeCase& c : times) {
        bool ok = !c.time.isValid();
        EXPECT_EQ(display::parseTime(QString::fromLatin1(c.text), &ok), c.time) << c.text;
        EXPECT_EQ(ok, c.time.isValid()) << c.text;
    }

    // What is shown reads back as the same value.
    const QDate d(1999, 1, 9);
    const QTime t(0, 0, 1);
    EXPECT_EQ(display::parseDate(display::date(d)), d);
    EXPECT_EQ(display::parseTime(display::time(t)), t);
}
