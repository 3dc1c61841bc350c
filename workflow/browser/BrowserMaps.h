#pragma once
/// \file
/// The rules of the exam browser's map buttons, without widgets or modules: which entry a map
/// file gets for an exam, the entries a comparison module is offered and the minimum numbers,
/// the picked entries turned back into list captions, the examples page (its rows, the names of
/// its files, the fabricated dates of an examples comparison) and the patient data lines every
/// caller hands the modules.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace lumetra {

// ---- single map ---------------------------------------------------------------------------------

/// What a single-map button calls for a file name (case-sensitive fragments).
enum class MapEntry { ProcessaLente, ProcessaAberrometria, ProcessaMapa, ProcessaMapaOrto };

/// "LC" → lens, "Aberrometria" → aberrometry; otherwise ProcessaMapaOrto for a stored exam of
/// type "O" shown with an "Axial" or "Tangencial" module, ProcessaMapa in every other case
/// (examples included).
MapEntry singleMapEntry(const QString& fileName, const QString& examType, bool examplesMode);

/// The ring count and cone type a module may be handed: 16 or 32 rings, cone "1" to "4".
bool validRingCount(int rings);
bool validConeType(const QString& cone);

/// The nine data lines of a stored exam for a single map.
struct ExamLinesInput
{
    QString patientName;
    int patientCode = 0;
    QString rg;
    QString eye; ///< "OD" / "OS"
    QDate date;
    QTime time;
    QString doctorName;
    int examCode = 0;
    double indConf = 0;
};
QStringList singleMapLines(const ExamLinesInput& in);
/// The eight lines of a compared exam (code as text, IndConf not rounded).
QStringList comparisonLines(const ExamLinesInput& in);

// ---- comparisons --------------------------------------------------------------------------------

struct ListedExam
{
    QString caption; ///< "OD - dd/MM/yyyy HH:mm:ss"
    QString type;    ///< "T", "O" or anything the database holds
};

struct ComparisonOffer
{
    QStringList entries; ///< the candidate lines handed to "Wizard"
    int right = 0;
    int left = 0;
    bool invalidType = false;
    /// Empty when the comparison may go on; else the message that stops it.
    QString problem;
};

/// "Olho Direito - 19/12/2024 14:03:22" for a caption "OD - 19/12/2024 14:03:22".
QString entryForCaption(const QString& caption);
/// The inverse: "OD - ..." / "OS - ..."; empty for anything else.
QString captionForEntry(const QString& entry);

/// The offered entries, counts and the invalid-type and minimum checks of a comparison
/// module's file name over the exam list in order.
ComparisonOffer offerComparison(const QString& fileName, const QList<ListedExam>& exams);

inline const QString kMsgTipoIncorreto =
    QStringLiteral("Tipo de exame incorreto!\rEntre em contato com a assistência técnica");
inline const QString kMsgNumeroInsuficiente =
    QStringLiteral("Número insuficiente de exames para gerar o mapa desejado");
/// kMsgNumeroInsuficiente with how many exams the map needs ("... de cada olho" or "... do
/// mesmo olho"), so the user knows what to add.
QString numeroInsuficiente(int needed, bool eachEye);
inline const QString kMsgOrtoExemplos =
    QStringLiteral("Número insuficiente de exames OU os exemplos selecionados não são de ortoceratologia.");
inline const QString kMsgExameNaoEncontrado =
    QStringLiteral("Não foi encontrado um dos exames. Não é possível continuar.");

/// Values per picked exam in the orthokeratology summary (Sag, Div, Raio, one unused).
constexpr int kResumoValuesPerExam = 4;
/// Room for every pick, and never less than the four the module contract reads.
int resumoSize(int picked);

// ---- examples -----------------------------------------------------------------------------------

struct ExampleRow
{
    QString caption;
    QStringList items; ///< list captions
    int imageIndex = 1;
};
/// The six rows of "Exemplos".
const QList<ExampleRow>& exampleRows();
/// The example's file name: the caption without "OD - " / "OS - ", or the whole "Orto" caption.
QString exampleName(const QString& caption);
/// The nine fixed lines of an example shown by a single map, for its list caption: the eye line
/// names the eye the caption and its icon give ("OD - ..." "Olho Direito", any other "Olho
/// Esquerdo", as in a comparison of examples).
QStringList exampleSingleMapLines(const QString& caption);
/// The eight lines of an example in a comparison; \p pickedEntry is the entry the module returned.
QStringList exampleComparisonLines(const QString& caption, const QString& pickedEntry);

struct ExampleOffer
{
    QStringList entries;
    QString problem; ///< empty when the comparison may go on
};
/// Fabricated dates from 10 January 2001, two days apart, in \p dateFormat (the regional short
/// date, "dd/MM/yyyy" by default); the type letter for Diferencial and MultiOrto; the MultiOrto
/// check (more than three entries, the first an orthokeratology one).
ExampleOffer offerExamples(const QString& fileName, const QStringList& captions,
                           const QString& dateFormat = QStringLiteral("dd/MM/yyyy"));
/// Index of the offered entry a picked one came from (from the second character when the
/// entries carry a type letter); nullopt when none matches.
std::optional<int> matchPicked(const QString& fileName, const QStringList& offered, const QString& picked);

} // namespace lumetra
