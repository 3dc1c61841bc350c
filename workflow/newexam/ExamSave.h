#pragma once
/// \file
/// The save of a new exam as one unit: the rows in one transaction, the exam files written
/// under a staging directory inside the exam directory and moved into place after the
/// commit, the capture images, and the patient's totals counted again. A failure anywhere
/// leaves no row, file or image of the save behind and says what failed.
///
///     ExamSaver saver(dm, ExamSaveSettings::fromDevice(), clock);
///     const SaveResult r = saver.saveNormal(exam);
///     if (!r.ok) showMessage(r.message, ...);   // nothing of it is stored

#include "ExamTypes.h"
#include "UfrmDataModule.h"
#include "worklist/ExamStudy.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace lumetra {

/// Where the time of a new exam comes from (tests fix it).
class ExamClock
{
public:
    virtual ~ExamClock() = default;
    virtual QDateTime now() const = 0;
};

class SystemExamClock : public ExamClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

/// The settings the save reads.
struct ExamSaveSettings
{
    QString examsDir; ///< DIRETORIOS/EXAMES
    int ringCount = 32;
    QString coneType = QStringLiteral("4");
    bool saveCentral = true; ///< OPCOES/sImagemCentral
    bool saveLateral = true; ///< OPCOES/sImagemLateral
    int quality = 75;        ///< OPCOES/QualidadeImagem
    /// From the published DeviceInfo and Paths.
    static ExamSaveSettings fromDevice();
};

/// Who and what, common to both kinds.
struct ExamHeader
{
    int patientCode = 0;
    int doctorCode = 0;
    QString eye; ///< "OD" / "OS"
    QString diagnosis;
    QString observations;
    /// The time of each capture, in capture order: the exams' times. Missing or invalid: the
    /// clock at the save.
    QList<QDateTime> captureTimes{};
    /// The study the exams join (a worklist entry's, or the wizard run's own), stored with each.
    ExamStudy* study = nullptr;
};

/// One normal exam's results.
struct NormalExamData
{
    ExamHeader header;
    double indConf = 0;
    double centroX = 0, centroY = 0;
    TAuxiliares auxiliares{};
    TMatrizAngAnel matrizD{}, matrizM{};
    TMatrizAng aneis{};
    QByteArray central, lateral; ///< the capture bitmaps
};

/// One orthokeratology capture as the processing module gave it.
struct OrtoCapture
{
    double indConf = 0;
    double sag = 0, div = 0, raio = 0;
    QStringList dLines, mLines; ///< 360 lines each, as the module wrote them
};

struct OrtoExamData
{
    ExamHeader header;
    std::array<OrtoCapture, 4> captures;
};

struct SavedExam
{
    int code = 0;
    QString eye, type, prefix;
    QStringList files;
    int images = 0; ///< capture images stored (non-empty)
    QDateTime when;
};

/// The points of a save a test may fail at (the checkpoint throws) or stop at (the test switch
/// LUMETRA_TEST_PAUSE=exame-<point>, e.g. exame-move: after the commit, before the files move).
enum class SavePoint { Insert, Orto, Files, Images, Totals, Commit, Move };

struct SaveResult
{
    bool ok = false;
    QList<SavedExam> exams;
    QString failure;   ///< what failed (for the message)
    bool busy = false; ///< another workstation kept the patient busy through every try
    int total = 0;     ///< the patient's exams afterwards
};

class ExamSaver
{
public:
    ExamSaver(TDMPrincipal& dm, ExamSaveSettings settings, const ExamClock& clock);

    SaveResult saveNormal(const NormalExamData& exam);
    /// Four exams of type "O", one second apart at least (distinct captions), in one unit.
    SaveResult saveOrto(const OrtoExamData& exam);

    /// Called at each point of the save (tests throw from it).
    std::function<void(SavePoint)> checkpoint;

    /// The message of a failed save.
    static QString failureMessage(const QString& failure);

private:
    struct Pending;
    SaveResult
    run(const ExamHeader& header, const QString& type, int count,
        const std::function<void(int k, int code, const QString& stagingRoot, SavedExam& saved)>& one,
        const std::function<double(int k)>& indConf, const std::function<void(int k, int code)>& orto);
    /// Runs the checkpoint, and stops there for good when the test switch names the point.
    void at(SavePoint p) const;

    TDMPrincipal& m_dm;
    ExamSaveSettings m_settings;
    const ExamClock& m_clock;
};

/// "OD dd/MM/yyyy HH:mm:ss": the patient's last-exam text.
QString ultimoExameText(const QString& eye, const QDateTime& when);

} // namespace lumetra
