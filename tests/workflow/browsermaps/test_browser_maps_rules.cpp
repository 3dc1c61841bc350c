// The rules of the browser's map buttons as tables: the entry a single-map file gets, the
// entries a comparison module is offered with its messages, the examples page and the data
// lines.
#include "browser/BrowserMaps.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct SingleCase
{
    const char* file;
    const char* type;
    bool examples;
    MapEntry entry;
};

TEST(BrowserMapsRules, SingleMapEntryByFileNameTypeAndMode)
{
    const SingleCase cases[] = {
        {"LCRigida.so", "T", false, MapEntry::ProcessaLente},
        {"LCRigida.so", "O", false, MapEntry::ProcessaLente},
        {"Aberrometria.so", "T", false, MapEntry::ProcessaAberrometria},
        {"Axial.so", "T", false, MapEntry::ProcessaMapa},
        {"Axial.so", "O", false, MapEntry::ProcessaMapaOrto},
        {"TangencialOrto.so", "T", false, MapEntry::ProcessaMapa},
        {"TangencialOrto.so", "O", false, MapEntry::ProcessaMapaOrto},
        {"Refrativo.so", "O", false, MapEntry::ProcessaMapa},
        {"Axial.so", "O", true, MapEntry::ProcessaMapa},  // examples never take the orto entry
        {"axial.so", "O", false, MapEntry::ProcessaMapa}, // fragments are case-sensitive
        {"Elevacao.so", "X", false, MapEntry::ProcessaMapa},
    };
    for (const SingleCase& c : cases)
        EXPECT_EQ(singleMapEntry(QString::fromUtf8(c.file), QString::fromUtf8(c.type), c.examples), c.entry)
            << c.file << " " << c.type << " " << c.examples;
}

TEST(BrowserMapsRules, OnlyValidRingCountsAndConeTypesReachAModule)
{
    for (int r : {16, 32})
        EXPECT_TRUE(validRingCount(r));
    for (int r : {0, 15, 17, 31, 33, -16, 64})
        EXPECT_FALSE(validRingCount(r)) << r;
    for (const char* c : {"1", "2", "3", "4", " 4"})
        EXPECT_TRUE(validConeType(QString::fromUtf8(c))) << c;
    for (const char* c : {"", "0", "5", "12", "A"})
        EXPECT_FALSE(validConeType(QString::fromUtf8(c))) << c;
}

struct OfferCase
{
    const char* file;
    QList<ListedExam> exams;
    QStringList entries;
    int right, left;
    QString problem;
};

ListedExam ex(const char* caption, const char* type)
{
    return {QString::fromUtf8(caption), QString::fromUtf8(type)};
}

TEST(BrowserMapsRules, OfferedEntriesCountsAndMessagesPerModule)
{
    const ListedExam od1 = ex("OD - 19/12/2024 14:03:22", "T");
    const ListedExam od2 = ex("OD - 20/12/2024 09:00:00", "T");
    const ListedExam od3 = ex("OD - 21/12/2024 09:00:00", "T");
    const ListedExam os1 = ex("OS - 19/12/2024 14:05:00", "T");
    const ListedExam odO = ex("OD - 22/12/2024 10:00:00", "O");
    const ListedExam osO = ex("OS - 22/12/2024 10:01:00", "O");
    const QString e1 = QStringLiteral("Olho Direito - 19/12/2024 14:03:22");
    const QString e2 = QStringLiteral("Olho Direito - 20/12/2024 09:00:00");
    const QString e3 = QStringLiteral("Olho Direito - 21/12/2024 09:00:00");
    const QString l1 = QStringLiteral("Olho Esquerdo - 19/12/2024 14:05:00");
    const QString eO = QStringLiteral("Olho Direito - 22/12/2024 10:00:00");
    const QString lO = QStringLiteral("Olho Esquerdo - 22/12/2024 10:01:00");
    // The minimum message says how many exams the map needs.
    EXPECT_EQ(numeroInsuficiente(3, false),
              QStringLiteral("Número insuficiente de exames para gerar o mapa desejado: este mapa precisa de "
                             "pelo menos 3 exames do mesmo olho na lista."));
    const std::vector<OfferCase> cases = {
        // three right, one left: both pass
        {"MultiMapas.so", {od1, od2, od3, os1}, {e1, e2, e3, l1}, 3, 1, {}},
        {"Duplo.so", {od1, od2, od3, os1}, {e1, e2, e3, l1}, 3, 1, {}},
        // orthokeratology exams only: Duplo offers nothing
        {"Duplo.so", {odO, osO}, {}, 0, 0, numeroInsuficiente(1, true)},
        {"Duplo.so", {od1, od2}, {e1, e2}, 2, 0, numeroInsuficiente(1, true)},
        // one normal and one orthokeratology exam of one eye
        {"Diferencial.so", {od1, odO}, {"T" + e1, "O" + eO}, 2, 0, {}},
        {"Diferencial.so", {od1, os1}, {"T" + e1, "T" + l1}, 1, 1, numeroInsuficiente(2, false)},
        // MultiOrto: type "T" is not offered; "Multi" needs three of one eye
        {"MultiOrto.so", {od1, odO, osO}, {"O" + eO, "O" + lO}, 1, 1, numeroInsuficiente(3, false)},
        {"MultiMapas.so", {od1, od2}, {e1, e2}, 2, 0, numeroInsuficiente(3, false)},
        // a module of no known name offers nothing; a bad type makes the list invalid
        {"Outro.so", {od1, os1}, {}, 0, 0, {}},
        {"Outro.so", {od1, ex("OS - 19/12/2024 14:05:00", "X")}, {}, 0, 0, kMsgTipoIncorreto},
    };
    for (const OfferCase& c : cases) {
        const ComparisonOffer o = offerComparison(QString::fromUtf8(c.file), c.exams);
        EXPECT_EQ(o.entries, c.entries) << c.file;
        EXPECT_EQ(o.right, c.right) << c.file;
        EXPECT_EQ(o.left, c.left) << c.file;
        EXPECT_EQ(o.problem, c.problem) << c.file;
    }
}

TEST(BrowserMapsRules, PickedEntriesTurnBackIntoCaptions)
{
    EXPECT_EQ(entryForCaption(QStringLiteral("OD - 19/12/2024 14:03:22")),
              QStringLiteral("Olho Direito - 19/12/2024 14:03:22"));
    EXPECT_EQ(captionForEntry(QStringLiteral("Olho Direito - 19/12/2024 14:03:22")),
              QStringLiteral("OD - 19/12/2024 14:03:22"));
    EXPECT_EQ(captionForEntry(QStringLiteral("Olho Esquerdo - 01/02/2025 08:00:00")),
              QStringLiteral("OS - 01/02/2025 08:00:00"));
    EXPECT_EQ(captionForEntry(QStringLiteral("TOlho Direito - 19/12/2024 14:03:22")), QString());
    EXPECT_EQ(captionForEntry(QString()), QString());
}

TEST(BrowserMapsRules, OrthoSummaryHasRoomForEveryPick)
{
    EXPECT_EQ(resumoSize(0), 16);
    EXPECT_EQ(resumoSize(4), 16);
    EXPECT_EQ(resumoSize(6), 24);
}

TEST(BrowserMapsRules, ExampleRowsAndFileNames)
{
    const auto& rows = exampleRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].caption, QStringLiteral("Ceratocone - Central"));
    EXPECT_EQ(rows[0].items, (QStringList{"OD - Central01", "OD - Central02", "OD - Central03",
                                          "OD - Central04", "OS - Central05", "OS - Central06"}));
    EXPECT_EQ(rows[3].caption, QStringLiteral("Astigmatismo - Iregular"));
    EXPECT_EQ(rows[3].items.front(), QStringLiteral("OD - Irregular01"));
    EXPECT_EQ(rows[5].items, (QStringList{"Orto01", "Orto02", "Orto03", "Orto04"}));
    EXPECT_EQ(rows[5].imageIndex, 3);
    EXPECT_EQ(exampleName(QStringLiteral("OD - Central01")), QStringLiteral("Central01"));
    EXPECT_EQ(exampleName(QStringLiteral("OS - Periférico05")), QStringLiteral("Periférico05"));
    EXPECT_EQ(exampleName(QStringLiteral("Orto03")), QStringLiteral("Orto03"));
}

TEST(BrowserMapsRules, ExamplesComparisonDatesTypeLettersAndOrthoCheck)
{
    const QStringList central = exampleRows()[0].items;
    const ExampleOffer duplo = offerExamples(QStringLiteral("Duplo.so"), central);
    ASSERT_EQ(duplo.entries.size(), 6);
    EXPECT_EQ(duplo.entries[0], QStringLiteral("Olho Direito - 10/01/2001 00:00:00"));
    EXPECT_EQ(duplo.entries[1], QStringLiteral("Olho Direito - 12/01/2001 00:00:00"));
    EXPECT_EQ(duplo.entries[4], QStringLiteral("Olho Esquerdo - 18/01/2001 00:00:00"));
    EXPECT_TRUE(duplo.problem.isEmpty());
    // The year is 2001 whatever the regional year format.
    EXPECT_EQ(offerExamples(QStringLiteral("Duplo.so"), central, QStringLiteral("dd/MM/yy")).entries[0],
              QStringLiteral("Olho Direito - 10/01/01 00:00:00"));

    const ExampleOffer dif = offerExamples(QStringLiteral("Diferencial.so"), central);
    EXPECT_EQ(dif.entries[0], QStringLiteral("TOlho Direito - 10/01/2001 00:00:00"));

    const ExampleOffer orto = offerExamples(QStringLiteral("MultiOrto.so"), exampleRows()[5].items);
    ASSERT_EQ(orto.entries.size(), 4);
    for (const QString& e : orto.entries)
        EXPECT_TRUE(e.startsWith(QStringLiteral("OOlho Esquerdo - "))) << e.toStdString();
    EXPECT_TRUE(orto.problem.isEmpty());
    EXPECT_EQ(offerExamples(QStringLiteral("MultiOrto.so"), central).problem, kMsgOrtoExemplos);
    EXPECT_EQ(offerExamples(QStringLiteral("MultiOrto.so"), exampleRows()[5].items.mid(0, 3)).problem,
              kMsgOrtoExemplos);

    EXPECT_EQ(matchPicked(QStringLiteral("MultiOrto.so"), orto.entries, orto.entries[2].mid(1)), 2);
    EXPECT_EQ(matchPicked(QStringLiteral("Duplo.so"), duplo.entries, duplo.entries[3]), 3);
    EXPECT_FALSE(matchPicked(QStringLiteral("Duplo.so"), duplo.entries,
                             QStringLiteral("Olho Direito - 01/01/1999 00:00:00")));
}

TEST(BrowserMapsRules, DataLines)
{
    ExamLinesInput in;
    in.patientName = QStringLiteral("Ana Souza");
    in.patientCode = 7;
    in.rg = QStringLiteral("12.345.678-9");
    in.eye = QStringLiteral("OS");
    in.date = QDate(2024, 12, 19);
    in.time = QTime(14, 3, 22);
    in.doctorName = QStringLiteral("Dra. Lima");
    in.examCode = 42;
    in.indConf = 96.5;
    EXPECT_EQ(singleMapLines(in), (QStringList{"Ana Souza", "0007", "12.345.678-9", "Olho Esquerdo",
                                               "19/12/2024", "14:03:22", "Dra. Lima", "0042", "96"}));
    in.indConf = 97.5;
    EXPECT_EQ(singleMapLines(in).last(), QStringLiteral("98"));
    EXPECT_EQ(comparisonLines(in), (QStringList{"Ana Souza", "7", "12.345.678-9", "Olho Esquerdo",
                                                "19/12/2024", "14:03:22", "Dra. Lima", "97.5"}));
    // The eye line says the eye the list's caption and icon say.
    EXPECT_EQ(exampleSingleMapLines(QStringLiteral("OD - Central01")),
              (QStringList{"Central01", "00001", "xx.xxx.xxx-x", "Olho Direito", "01/01/01", "00:00:00",
                           "Médico Teste", "9999", "100"}));
    EXPECT_EQ(exampleSingleMapLines(QStringLiteral("OS - Normal05"))[3], QStringLiteral("Olho Esquerdo"));
    EXPECT_EQ(
        exampleComparisonLines(QStringLiteral("OD - Central01"),
                               QStringLiteral("Olho Direito - 10/01/2001 00:00:00")),
        (QStringList{"Exemplo", "00", "00", "Olho Direito", " 10/01/2001", "00:00:00", "Dr. Orvane", "100"}));
}

} // namespace
