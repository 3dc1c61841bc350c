#pragma once
/// \file
/// What the four comparison modules (Duplo, MultiMapas, Diferencial, MultiOrto) share: their
/// kinds, the candidate and selection lines of "Wizard", the exams as the host hands them to
/// "ProcessaMapas", the difference map and the comparison window with its PNG export.

#include "MapExam.h"
#include "MapScale.h"
#include "lumetra_module.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

namespace lumetra::compare {

enum class CompareKind { Duplo, MultiMapas, Diferencial, MultiOrto };

struct CompareInfo
{
    CompareKind kind;
    const char* moduleName;  ///< file name without ".so"
    const char* displayName; ///< "InfoMapa" line 1
    const char* title;       ///< window title
    int minPicks;
    int maxPicks;
    bool typeLetter; ///< candidates carry the exam type letter "O" / "T"
};

const CompareInfo& compareInfo(CompareKind kind);

/// One candidate line of "Wizard": "Olho Direito - 19/12/2024 14:03:22", for Diferencial and
/// MultiOrto preceded by the type letter.
struct Candidate
{
    QString line;  ///< as handed over
    QString entry; ///< without the type letter: what is returned when picked
    QChar type;    ///< 'O', 'T' or null when the kind has no letter
    bool rightEye = false;
    bool leftEye = false;
};

std::vector<Candidate> parseCandidates(const CompareInfo& info, const QStringList& lines);

/// Why a selection cannot be compared, or empty when it can. Duplo: one exam of each eye;
/// MultiMapas: three or more of one eye; Diferencial: two of one eye; MultiOrto: one to four
/// orthokeratology exams.
QString selectionProblem(const CompareInfo& info, const std::vector<Candidate>& picked);

/// The selection the dialog starts with: the first valid choice in list order, or nothing.
std::vector<int> defaultSelection(const CompareInfo& info, const std::vector<Candidate>& candidates);

/// The "extra" stream: the scale the comparison opens with.
QByteArray extraFor(bool absoluteScale);
bool absoluteFromExtra(const QByteArray& extra);

/// One compared exam: its data lines, the arrays and its computed map.
struct CompareExam
{
    QStringList lines;
    maps::ExamInput input;
    maps::MapResult map;
    std::optional<std::array<double, 3>> ortho; ///< Sag, Div, Raio (MultiOrto)
    QDate date;
    QTime time;
    QString caption() const; ///< "Olho Direito - 10/01/2001 00:00:00"
};

/// Builds the exams of a general "ProcessaMapas" call (axial maps); NULL entries are skipped.
std::vector<CompareExam> examsFromContract(const TDadosPac* dadosPac, const TMatrizesAngAnel* matrizesM,
                                           const TMatrizesAng* aneis, const TMatrizesAngAnel* matrizesD,
                                           const TMatPup* auxiliares, int32_t count, const TInfosVK* info);
/// The MultiOrto form: no ring counts (taken from the m-matrix), the summary's Sag, Div, Raio.
std::vector<CompareExam> examsFromOrtoContract(const TDadosPac* dadosPac, const TMatrizesAngAnel* matrizesM,
                                               const TMatrizesAngAnel* matrizesD, const double* resumo,
                                               const TInfosVK* info);

/// Sorts by exam date and time, earliest first (stable for equal stamps).
void sortByDate(std::vector<CompareExam>& exams);

/// later − earlier where both have a value, dioptres.
mapdraw::PolarGrid differenceGrid(const mapdraw::PolarGrid& earlier, const mapdraw::PolarGrid& later);
/// A scale centred on zero wide enough for the difference (its extreme 0.5 % left out).
mapdraw::ColourScale differenceScale(const mapdraw::PolarGrid& difference);
/// Mean value within \p radius_mm of the centre; false when nothing is there.
bool centralMean(const mapdraw::PolarGrid& grid, double mmPerUnit, double radius_mm, double& mean);

/// One scale for every map of a comparison: absolute, or normalised over all grids together.
mapdraw::ColourScale commonScale(const std::vector<CompareExam>& exams, bool absolute);

/// "SimK: 43.25 / 44.50 D × 90°" or why there is none.
QString simKText(const maps::Keratometry& k);

/// Everything a comparison window shows, independent of the window.
struct ComparePresentation
{
    const CompareInfo* info = nullptr;
    std::vector<CompareExam> exams; ///< in the order shown
    mapdraw::ColourScale scale = mapdraw::ColourScale::absolute(mapdraw::Quantity::Power_D);
    bool absolute = false;
    /// Diferencial: the difference (later − earlier) and its scale.
    bool hasDifference = false;
    mapdraw::PolarGrid difference;
    mapdraw::ColourScale differenceScale = mapdraw::ColourScale::absolute(mapdraw::Quantity::Power_D);
    double centralChange_D = 0; ///< mean of the difference within 1.5 mm
    QStringList summary;        ///< lines under the maps (change of SimK, ...)

    static ComparePresentation build(const CompareInfo& info, std::vector<CompareExam> exams, bool absolute);
};

/// Opens the comparison window modally over \p window. Without a window or a QApplication
/// nothing is shown.
void showCompare(ComparePresentation p, TLumetraWindow window);

/// The "Wizard" entry of every kind: the module's selection dialog.
int32_t runWizard(const CompareInfo& info, TLumetraWindow window, TLumetraStream* candidatos,
                  TLumetraStream* selecao, TLumetraStream* extra);

int32_t infoMapa(const CompareInfo& info, TLumetraStream* output);

} // namespace lumetra::compare
