// The report's text model: placeholders filled, expanded and checked; the number formats of
// the templates; the report file's sections whatever the boxes hold.
#include "report/ReportText.h"

#include "UBExamFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::report;

namespace {

// Checks the placeholder language of the report texts, where "#2#" is an empty group and "#2-x#"
// the same group holding the phrase x. Each row of the table gives a text, the fills to apply in
// order, and the three results expected: the text with its marks, the text as printed, and the
// required groups still empty. The remaining tests cover what is built on that language: number
// formats, eye and conclusion templates, the characters a file can hold, and the file written and
// read back by LeLaudo.
struct FillCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    QString text;
    // Applied one after the other on the same text, so a later fill of the same group replaces the
    // earlier phrase.
    QList<QPair<int, QString>> fills;
    QString filled;
    QString expanded;
    // Only required groups belong here, in the order they stand in the text and not by number. An
    // empty group such as 1 or 13 is simply dropped when expanded and never listed.
    QList<int> unfilled;
};

class PlaceholderTable : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(PlaceholderTable, FillExpandCheck)
{
    const FillCase& c = GetParam();
    QString text = c.text;
    for (const auto& f : c.fills)
        text = fill(text, f.first, f.second);
    EXPECT_EQ(text.toStdString(), c.filled.toStdString());
    EXPECT_EQ(expand(text).toStdString(), c.expanded.toStdString());
    EXPECT_EQ(unfilledRequired(text), c.unfilled);
}

// Stands in for a "#" typed inside a phrase. A real one would close the placeholder early; this
// one is turned back into "#" by expand.
const QString kHash = QString(QChar(kPhraseHash));

// The rows to keep in mind when changing the scanner are those with stray hashes. In "nota # 1 #2#
// e #4#" the first "#" opens nothing, and the search must go on from the next one or group 2 would
// be lost. In "#3 e o resto" the mark never closes, so the text stays as it is. Filling a group
// that is absent changes nothing, and filling with an empty phrase makes the group unfilled again.
INSTANTIATE_TEST_SUITE_P(
    Report, PlaceholderTable,
    ::testing::Values(
        FillCase{"Fill", "a #1# b #2# c", {{2, "x"}}, "a #1# b #2-x# c", "a  b x c", {}},
        FillCase{"Refill", "a #2# b", {{2, "x"}, {2, "yy"}}, "a #2-yy# b", "a yy b", {}},
        FillCase{"EmptyPhraseEmptiesAgain", "a #2# b", {{2, "x"}, {2, ""}}, "a #2# b", "a  b", {2}},
        FillCase{"Adjacent",
                 "#13# #14##15# #16#.",
                 {{14, "p"}, {15, " q"}},
                 "#13# #14-p##15- q# #16#.",
                 " p q .",
                 {}},
        FillCase{"AdjacentOnlyFirst", "#14##15#", {{14, "p"}}, "#14-p##15#", "p", {}},
        FillCase{"TypedHashKeepsLaterPlaceholders",
                 "nota # 1 #2# e #4#",
                 {{4, "z"}},
                 "nota # 1 #2# e #4-z#",
                 "nota # 1  e z",
                 {2}},
        FillCase{"PhraseWithHash",
                 "#1# #2# #4#",
                 {{1, "n#1"}, {2, "b"}},
                 QStringLiteral("#1-n") + kHash + QStringLiteral("1# #2-b# #4#"),
                 "n#1 b ",
                 {4}},
        FillCase{"UnterminatedHashKeepsText",
                 "Sem #2# uso #3 e o resto",
                 {{2, "x"}},
                 "Sem #2-x# uso #3 e o resto",
                 "Sem x uso #3 e o resto",
                 {}},
        FillCase{"MissingPlaceholderUnchanged", "a #1# b", {{5, "x"}}, "a #1# b", "a  b", {}},
        FillCase{"ConditionsNothingFilled",
                 "Sem uso de lentes de contato #1# #2# #3#",
                 {},
                 "Sem uso de lentes de contato #1# #2# #3#",
                 "Sem uso de lentes de contato   ",
                 {2}},
        FillCase{"EyeRequiredInOrder", "#5# #4# #2# #1#", {}, "#5# #4# #2# #1#", "   ", {5, 4, 2}},
        FillCase{"EmptyText", "", {}, "", "", {}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(ReportText, RequiredListText)
{
    // A blank follows each number, the last one included; the save question relies on that
    // spacing.
    EXPECT_EQ(unfilledList({2, 4, 5}), QStringLiteral("2 4 5 "));
    EXPECT_EQ(unfilledList({}), QString());
}

TEST(ReportText, NumberFormat)
{
    // Negative values go in parentheses and thousands get a comma. The value -0.001 rounds to zero
    // and must lose its sign, giving "0.00" and not "(0.00)". The double nearest to 1.005 lies
    // slightly below it, hence "1.00".
    const QList<QPair<double, QString>> cases = {{43.5, "43.50"},   {0.0, "0.00"},          {1.005, "1.00"},
                                                 {-0.75, "(0.75)"}, {1234.567, "1,234.57"}, {-0.001, "0.00"},
                                                 {45.0, "45.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(reportNumber(c.first).toStdString(), c.second.toStdString()) << c.first;
}

TEST(ReportText, EyeTemplatesAxialAndTangential)
{
    TDadosCeratometria k;
    k.eixoCurvo = 45;
    k.eixoPlano = 135;
    k.K1 = 44.25;
    k.K2 = 42.5;
    k.deltaK = 1.75;
    // The maximum 45.125 is exact in binary, a true tie, and prints as 45.12, so ties are not
    // simply rounded up.
    const QString axial = eyeTemplate(k, 45.125, MapKind::Axial);
    EXPECT_EQ(
        axial.toStdString(),
        "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 45.12 D, #6# no mapa de "
        "construção Axial (ou Sagital, com eixo passando pelo ápice corneano). A Ceratometria Simulada "
        "Ortogonalmente Corrigida dos 3 mm centrais da córnea, segundo o mapa de construção axial, revela "
        "#7# "
        "astigmatismo corneano de 1.75 D @ 45º com meridianos de 44.25 D @ 45º e 42.50 D @ 135º.");
    const QString tangential = eyeTemplate(k, 45.125, MapKind::Tangential);
    EXPECT_TRUE(tangential.contains(
        QStringLiteral(" D, #6# no mapa de construção Tangencial. A Ceratometria Simulada "
                       "Ortogonalmente Corrigida dos 3 mm centrais da córnea, segundo o "
                       "mapa de construção tangencial, revela #7# astigmatismo corneano de ")));
    // The map type is recovered from the wording alone, so a change to the template's "construção"
    // phrases must keep this detection working.
    EXPECT_EQ(mapKindOfText(tangential), MapKind::Tangential);
    EXPECT_EQ(mapKindOfText(axial), MapKind::Axial);
    EXPECT_EQ(unfilledRequired(axial), (QList<int>{2, 4, 5}));
}

TEST(ReportText, ConclusionPerEye)
{
    // Groups 1 to 6 belong to the right eye, 7 to 12 to the left, and 13 to 16 to the closing
    // sentence that both share.
    const QString both = conclusionTemplate(true, true);
    EXPECT_EQ(
        both.toStdString(),
        "Videoceratografia compatível com astigmatismo #1# #2# e #3# #4#, #5#, #6# em OD e compatível com "
        "astigmatismo #7# #8# e #9# #10#, #11#, #12# em OS. #13# #14##15# #16#.");
    EXPECT_EQ(unfilledRequired(both), (QList<int>{2, 4, 5, 8, 10, 11}));
    // The clause of an eye without exam is left out, and with it that eye's required groups.
    EXPECT_EQ(unfilledRequired(conclusionTemplate(true, false)), (QList<int>{2, 4, 5}));
    // The left clause keeps its numbers when it stands alone; it is not renumbered from 1.
    EXPECT_EQ(unfilledRequired(conclusionTemplate(false, true)), (QList<int>{8, 10, 11}));
    EXPECT_FALSE(conclusionTemplate(true, false).contains(QLatin1String("em OS")));
    EXPECT_FALSE(conclusionTemplate(false, true).contains(QLatin1String("em OD")));
}

TEST(ReportText, CharactersOutsideWindows1252)
{
    EXPECT_TRUE(firstUnencodable(QStringLiteral("Olho é ótimo — “ok” € ?\n")).isNull());
    EXPECT_EQ(firstUnencodable(QStringLiteral("ok \u0416 x")), QChar(u'\u0416'));
    EXPECT_TRUE(firstUnencodable(QString(QChar(kPhraseHash))).isNull());
}

// A box line that is exactly a section marker stays inside its section, and the comments come
// back exactly as typed after the reader's leading blank.
TEST(ReportText, MarkerLinesCannotBreakSections)
{
    QTemporaryDir dir;
    const ExamFileContext ctx{dir.path(), dir.path(), 32};
    // The right eye has a line equal to "@", which separates sections, and the left eye is just
    // "*", which ends the file.
    TLaudoTextos t{QStringLiteral("c"), QStringLiteral("od\n@\nfim"), QStringLiteral("*"),
                   QStringLiteral("co"), QStringLiteral("nota #1 # livre")};
    const QByteArray bytes = laudoFileBytes(t);
    // Such lines get a trailing blank, "@ " and "* ", so they no longer equal a marker, while the
    // real markers stand alone on their lines.
    EXPECT_EQ(bytes,
              QByteArray("c\r\n@\r\nod\r\n@ \r\nfim\r\n@\r\n* \r\n@\r\nco\r\n@\r\nnota #1 # livre\r\n*"));
    QFile f(dir.filePath(QStringLiteral("l.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const TLaudoTextos back = LeLaudo(f.fileName());
    // The reader joins lines with a blank before each: " od", " @ " and " fim" give " od @  fim".
    // The double space is the added trailing blank plus the joining one.
    EXPECT_EQ(back.olhoDireito, QStringLiteral(" od @  fim"));
    EXPECT_EQ(back.olhoEsquerdo, QStringLiteral(" * "));
    EXPECT_EQ(back.conclusao, QStringLiteral(" co"));
    EXPECT_EQ(back.comentarios, QStringLiteral(" nota #1 # livre"));
}

} // namespace
