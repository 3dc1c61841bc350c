#pragma once
/// \file
/// The exam files (d.txt power, m.txt ring positions, a.txt summary) and the report file
/// (l.txt): writers, readers and the number and text routines they share.
///
/// All files are Windows-1252 with CR LF line ends. Matrix values are written with the pattern
/// "00.00" and "." (the system's working format); readers accept "." or ",", because files
/// written on a workstation set to "," must still load.

#include "ExamTypes.h"

#include <QString>
#include <QStringList>
#include <array>

namespace lumetra {

/// Where exam and report files go and the ring count they are written with. Callers fill it
/// from `Paths` (ExamsDir, ReportsDir) and `DeviceInfo` (RingCount).
struct ExamFileContext
{
    QString examsDir;   ///< DIRETORIOS/EXAMES, no trailing "/"
    QString reportsDir; ///< DIRETORIOS/LAUDOS, no trailing "/"
    int ringCount = 32; ///< N: each matrix line holds N + 1 values
};

/// ExamsDir + "/" + patient + "/" + exam: the exam file prefix TBMapOperation is given.
QString examFilePrefix(const QString& examsDir, qint64 patientCode, qint64 examCode);
/// ReportsDir + "/" + patient + "/" + report + "l.txt".
QString reportFilePath(const QString& reportsDir, qint64 patientCode, qint64 reportCode);

/// Decimal-separator-tolerant conversion under the regional separator S of QLocale(): a text
/// holding S converts as it is; otherwise its first "," (or "." when S is ",") becomes S.
/// Throws EConvertError when the text is still not a number.
double ConverteNumero(const QString& text);
/// The value in the pattern "00.00" with "." (at least two integer digits, two decimals,
/// rounded half away from zero, "-" in front of negative values).
QString formatMatrixValue(double value);

/// Upper case for name searches: a..z and the 23 Portuguese accented lower-case letters;
/// every other character unchanged, same length.
QString MaiusculaAcentuada(const QString& text);

/// Splits one matrix line at single spaces into at most 33 values (a trailing space adds
/// none) and converts them into row; returns the number of values read. Columns not in the
/// line are left as they are. Throws EConvertError for a value that is not a number.
int readMatrixLine(const QString& line, std::array<double, kRingColumns>& row);
/// Reads lines[first .. first + 359] into a matrix (zero where a line has fewer values).
/// Throws EConvertError for a bad value or when fewer than 360 lines follow first.
TMatrizAngAnel LeBlocoMatriz(const QStringList& lines, int first);

/// Writers. Each creates the patient directory (with missing parents) first and replaces the
/// file whole; they throw EInOutError when the directory or file cannot be written. The
/// matrix writers refuse (EExamDataError, nothing written) a ring count other than 16 or 32.
void GravaArquivoD(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                   const TMatrizAngAnel& matrix);
void GravaArquivoM(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                   const TMatrizAngAnel& matrix);
void GravaArquivoA(const ExamFileContext& ctx, qint64 patientCode, qint64 examCode,
                   const TMatrizAng& ringLimits, double centroX, double centroY,
                   const TAuxiliares& auxiliares);

/// A matrix as its exam file keeps it and the loader gives it back: columns 0..ringCount in the
/// file's "00.00" (two decimals), the columns the file has no room for 0. What the new exam
/// wizard shows before saving is computed from this form, so it is what the browser shows after.
TMatrizAngAnel storedMatrix(const TMatrizAngAnel& matrix, int ringCount);
/// A centre coordinate as the summary file keeps it: a whole number.
double storedCentre(double value);

/// The five boxes of a report, in file order.
struct TLaudoTextos
{
    QString condicoes;    ///< exam conditions
    QString olhoDireito;  ///< right eye
    QString olhoEsquerdo; ///< left eye
    QString conclusao;    ///< conclusion
    QString comentarios;  ///< comments
};

/// The report file's bytes: the five sections separated by "@" lines, "*" at the end. A box
/// line that is exactly "@" or "*" is written with a trailing blank so that it cannot end its
/// section when the file is read.
QByteArray laudoFileBytes(const TLaudoTextos& texts);
/// Writes the report file, then checks it exists: true with the message "Laudo gravado com
/// sucesso.", or false with "Não foi possível gravar o arquivo de laudo." (the caller shows it,
/// caption "Informação", information icon). Throws EInOutError when the directory or file
/// cannot be written.
bool GravaLaudo(const ExamFileContext& ctx, qint64 patientCode, qint64 reportCode, const TLaudoTextos& texts,
                QString* message = nullptr);
/// Reads a report file: each section's lines joined as " line1 line2 ...". Throws EInOutError
/// when the file cannot be read.
TLaudoTextos LeLaudo(const QString& path);

/// The summary file's contents.
struct ExamSummary
{
    double centroX = 0;
    double centroY = 0;
    TAuxiliares auxiliares{};
    TMatrizAng aneisPorMeridiano{};
    bool legacy = false; ///< no "@" line: Auxiliares were not stored
};

/// Why a file could not be read into memory (the message has already been shown).
enum class ExamFileStatus { Ok, Missing, Damaged };

/// What a matrix file holds, for the plausibility rules of its values.
enum class MatrixKind { Any, Power, RingPosition };

/// Powers a cornea can have; 0 stands for "no value" at a ring point.
constexpr double kMinPower_D = 10.0;
constexpr double kMaxPower_D = 150.0;
/// Ring positions are image units from the image centre; the camera image is far smaller.
constexpr double kMaxRingPosition = 1000.0;

/// Reads a matrix file into target, line k into row k - 1; columns a line does not hold keep
/// their values in target. The file must have exactly 360 lines (blank lines at its end are
/// not counted). Missing: shows "Arquivo <name> não encontrado!"; any other fault shows
/// "Arquivo <name> incompleto ou danificado: ..." with the line, the value and the path
/// (caption "Erro"): too few or too many lines, a value that is not a number, a power
/// outside kMinPower_D..kMaxPower_D other than 0, a ring position outside 0..kMaxRingPosition.
/// A refused file leaves target unchanged. valuesPerLine receives how many values each line held.
ExamFileStatus readMatrixFile(const QString& path, const QString& shownName, TMatrizAngAnel& target,
                              std::array<int, kMeridians>* valuesPerLine = nullptr,
                              MatrixKind kind = MatrixKind::Any);
/// Reads the summary file, current (367 lines) or legacy (362 lines) layout; ring limits must
/// be 0..32. Messages as readMatrixFile, for "a.txt", also for a line that is not a number.
ExamFileStatus readSummaryFile(const QString& path, ExamSummary& summary);

} // namespace lumetra
