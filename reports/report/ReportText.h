#pragma once
/// \file
/// The report's text model, without widgets: the five boxes, the numbered placeholders of the
/// standard texts, the templates the composition fills, and the rules that fill, colour, expand
/// and check placeholders.
///
/// A placeholder is "#" + number + "#" (empty) or "#" + number + "-" + phrase + "#" (filled).
/// Placeholders are found by their number, so a "#" typed into a box, or one inside a phrase,
/// never shifts the later ones: a "#" that is not followed by digits and then "#" or "-" is
/// plain text, and a "#" inside a phrase is held in the box as kPhraseHash (it looks the same)
/// and written back as "#" by expand().

#include "UBFuncoesMapas.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace lumetra::report {

enum class Box { CE, OD, OS, CO, CM };
constexpr int kBoxCount = 5;
constexpr Box kAllBoxes[kBoxCount] = {Box::CE, Box::OD, Box::OS, Box::CO, Box::CM};

/// The phrase table's `Local` code of a box ("CE", "DS", "DS", "CO"; empty for the comments).
QString boxLocal(Box box);
/// Number of phrase groups of a box (3, 9, 9, 16, 0). Groups 8 and 9 of the eye boxes are the
/// optional keratoconus-indices and progression sentences: they have no placeholder in the
/// composed text and are added at the end of the paragraph when the doctor picks a phrase.
int boxGroups(Box box);
/// "Condições do Exame", "Olho Direito", "Olho Esquerdo", "Conclusão", "Comentários".
QString boxCaption(Box box);
/// The JSON key of a box: "CE", "OD", "OS", "CO", "CM".
QString boxKey(Box box);

/// How a "#" of a phrase is kept inside a box (FULLWIDTH NUMBER SIGN).
constexpr char16_t kPhraseHash = u'\uFF03';

struct Placeholder
{
    int number = 0;
    qsizetype start = 0;  ///< index of the opening "#"
    qsizetype length = 0; ///< both "#" included
    QString phrase;       ///< empty when unfilled
    bool filled = false;  ///< has "-" after the number
};

/// Every placeholder of the text, in text order. An opening "#" without its closing "#" is
/// plain text.
QList<Placeholder> placeholders(const QString& text);

/// Puts the phrase into placeholder `group` (its first occurrence): "#g-phrase#", or "#g#" for
/// an empty phrase. A text without that placeholder comes back unchanged.
QString fill(const QString& text, int group, const QString& phrase);

/// The plain text for saving and printing: each placeholder replaced by its phrase (nothing
/// when unfilled); kPhraseHash back to "#". Everything else as it stands.
QString expand(const QString& text);

/// The required placeholders (2, 4, 5, 8, 10, 11) present in the text and left unfilled, in
/// text order. An empty text has none. In an eye box (eyeBox true) 8 is the optional indices
/// sentence and never required.
QList<int> unfilledRequired(const QString& text, bool eyeBox = false);

/// One box left with required placeholders unfilled.
struct UnfilledBox
{
    Box box = Box::OD;
    QList<int> numbers; ///< the unfilled required placeholders, in text order
};
/// The boxes of the page (OD, OS, CO, as given) whose required placeholders are unfilled, in
/// page order. texts: the boxes with their placeholders (not expanded).
QList<UnfilledBox> unfilledBoxes(const std::array<QString, kBoxCount>& texts);
/// The message that stops saving or printing: the boxes named by their titles, with the fields
/// to fill. action: what was stopped ("imprimir o laudo").
QString unfilledMessage(const QList<UnfilledBox>& boxes, const QString& action);

/// The printed form of an expanded text: what an empty placeholder leaves behind (a run of
/// blanks, a blank before a comma or full stop, a comma with nothing after it) is closed up,
/// each line trimmed at its end. Line breaks stay.
QString printedText(const QString& expanded);

/// The group of the eye boxes that holds the keratoconus-indices sentence.
constexpr int kIndicesGroup = 8;
/// The group of the eye boxes that holds the progression sentence.
constexpr int kProgressionGroup = 9;
/// The numbers each followed by one space ("2 4 5 ").
QString unfilledList(const QList<int>& numbers);

/// The first character of the text that Windows-1252 cannot hold (line breaks, tabs and
/// kPhraseHash are fine); a null QChar when there is none.
QChar firstUnencodable(const QString& text);

enum class MapKind { Axial, Tangential };

/// v(x) of the templates: "#,##0.00;(#,##0.00)" (negatives in parentheses, "," between thousands).
QString reportNumber(double value);

/// The two lines of the exam conditions.
QString conditionsTemplate();
/// The paragraph of one eye with its keratometry and maximum curvature.
QString eyeTemplate(const TDadosCeratometria& k, double maximum, MapKind map);
/// The conclusion. An eye without exam has no clause (nor its placeholders); with neither eye
/// both clauses stay, as the doctor may still write a conclusion.
QString conclusionTemplate(bool right, bool left);

/// "construção Tangencial" in a stored eye paragraph means a tangential report.
MapKind mapKindOfText(const QString& eyeText);
/// "Mapa Tipo Axial" / "Mapa Tipo Tangencial".
QString mapTypeLine(MapKind map);

} // namespace lumetra::report
