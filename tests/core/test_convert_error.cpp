#include "ConvertError.h"

#include <gtest/gtest.h>

using namespace lumetra;

TEST(ConvertError, IntegersAcceptedAndRefused)
{
    struct Row
    {
        const char* text;
        bool ok;
        int value;
    };
    const Row rows[] = {
        {"42", true, 42}, {" -7 ", true, -7}, {"0x1F", true, 31}, {"$10", true, 16},
        {"", false, 0},   {"abc", false, 0},  {"1.5", false, 0},  {"4294967296", false, 0},
    };
    for (const Row& r : rows) {
        int v = 0;
        EXPECT_EQ(tryStrToInt(QString::fromUtf8(r.text), v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.value) << r.text;
        }
    }
}

TEST(ConvertError, TextQuotesTheOffendingValue)
{
    try {
        strToInt(QStringLiteral("Erro no parâmetro: CAMERA ->  BRILHO"));
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.text(),
                  QStringLiteral("'Erro no parâmetro: CAMERA ->  BRILHO' não é um valor inteiro válido"));
    }
    EXPECT_THROW(strToFloat(QStringLiteral("0,5")), EConvertError);
    EXPECT_DOUBLE_EQ(strToFloat(QStringLiteral("0.0131")), 0.0131);
}
