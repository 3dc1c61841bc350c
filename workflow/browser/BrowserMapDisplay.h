#pragma once
/// \file
/// The exam browser's map buttons at work: one stored exam or one example shown through a
/// single-map, contact-lens or aberrometry module, and several exams or examples handed to a
/// comparison module through its "Wizard" and "ProcessaMapas". Reads through the data module,
/// talks through the message service; no widgets of its own (the window is passed through).

#include "browser/BrowserData.h"
#include "browser/BrowserMaps.h"
#include "browser/BrowserWaitTimer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumetra {

class TBMapOperation;
class TDMPrincipal;

/// One stored exam with everything a module call needs from the database.
struct ModuleExam
{
    int code = 0;
    int patientCode = 0;
    QString type;     ///< TIPOEXAME
    QString coneType; ///< TIPOCONE
    int ringCount = 0;
    ExamLinesInput lines;
    bool orto = false;
    double sag = 0, div = 0, raio = 0;
    QString prefix; ///< exam file prefix
};

class BrowserMapDisplay
{
public:
    BrowserMapDisplay(TDMPrincipal& dm, QString examsDir, QString examplesDir, QString mapDir);

    /// The exam by its code, with its own responsible doctor; none when it is gone.
    std::optional<ModuleExam> moduleExam(int examCode);
    /// The exam's files against the digests of its save (FileDigests): what the mini map says
    /// under the map when a file changed since.
    QString changedFilesWarning(int examCode, const QString& prefix);

    /// "MostraMapa" of a stored exam with the module file \p fileName.
    void showExam(const QString& fileName, int examCode, void* window);
    /// "MostraMapa" in examples mode: the selected example's caption.
    void showExample(const QString& fileName, const QString& caption, void* window);

    /// "MostraMapas" over the exam list (in order): the exams offered, picked and compared.
    void compareExams(const QString& fileName, const QList<ExamItem>& list, void* window);
    /// The comparison of examples (the list's captions), ring count 16 for the whole flow.
    void compareExamples(const QString& fileName, const QStringList& captions, void* window);

    /// Runs while a module's window may be up, and hides the wait window after a second.
    BrowserWaitTimer& waitTimer() { return m_waitTimer; }

private:
    /// The exam's files are loaded once, by the caller, which reports a failure in its own terms.
    void exibeMapa(const QString& fileName, const ModuleExam* exam, const QString& exampleCaption,
                   const TBMapOperation& data, const QString& coneType, int ringCount,
                   const QStringList& lines, QByteArray central, QByteArray lateral, void* window);
    struct Picked;
    void runComparison(const QString& fileName, const QStringList& offered, void* window,
                       const std::function<bool(const QString& picked, int index, Picked& out)>& load);

    TDMPrincipal& m_dm;
    QString m_examsDir;
    QString m_examplesDir;
    QString m_mapDir;
    BrowserWaitTimer m_waitTimer;
};

} // namespace lumetra
