#pragma once
/// \file
/// What each step of the new exam wizard does, free of widgets: the eye's buffers, the module
/// calls through the bindings (capture, ring detection, first map, for a normal or an
/// orthokeratology exam) and the save. Failures are said through the message service, naming
/// the module. The window and `lumetra-cli exam` both drive it, step by step, through a
/// NewExamSession.

#include "newexam/ExamSave.h"
#include "newexam/NewExamSession.h"

#include "ModuleStream.h"
#include "UfrmDataModule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace lumetra {

/// The patient the wizard was opened for, taken once by code.
struct NewExamPatient
{
    int codigo = 0;
    QString nome, rg;
    /// Reads the patient of this code; codigo 0 when there is none.
    static NewExamPatient load(TDMPrincipal& dm, int codigo);
};

enum class FirstMap { Axial, Tangencial, MultiOrto };

/// The lines a failed save adds to its message: the exams stored before it, which stay stored.
QString storedExamsNote(const QList<SavedExam>& stored);

class NewExamWork
{
public:
    NewExamWork(TDMPrincipal& dm, NewExamPatient patient, bool orto, const ExamClock& clock);
    ~NewExamWork();

    bool orto() const { return m_orto; }
    const NewExamPatient& patient() const { return m_patient; }
    void setDoctor(int code, const QString& name);
    /// The worklist entry's study; without one the run is a study of its own.
    void setStudy(const ExamStudy& study) { m_study = study; }
    /// The handle handed to the modules (the wizard window; null headless).
    void setWindow(void* window) { m_window = window; }

    /// Step 1: a capture whose (first) central image is not empty.
    bool capture(ExamEye eye);
    /// Step 2: the module's result 1 and, for orthokeratology, streams of the expected length.
    /// Afterwards a confidence index below INDICECONF is warned about.
    bool detect(ExamEye eye);
    /// Step 3: the map module could be bound and called.
    bool showMap(ExamEye eye, FirstMap map);
    /// Step 4: the save as one unit; false after the message saying what failed.
    bool save(ExamEye eye, const QString& diagnosis, const QString& observations);

    /// The eye's (first) central capture, a bitmap; empty before a capture.
    QByteArray preview(ExamEye eye) const;
    /// The confidence index of each capture of the last detection (one value, or four).
    QList<double> confidence(ExamEye eye) const;
    /// The arrays of a normal exam's eye after its detection: what its first map is computed
    /// from and what its files will hold.
    struct EyeArrays
    {
        TMatrizAngAnel d{}, m{};
        TMatrizAng aneis{};
        double centroX = 0, centroY = 0;
    };
    EyeArrays arrays(ExamEye eye) const;
    /// The time of each capture of the eye's last capture step (one, or four), whole seconds:
    /// the times its exams are shown and saved with.
    QList<QDateTime> captureTimes(ExamEye eye) const;
    /// The exams the last successful save stored, and the patient's total after it.
    const SaveResult& lastSave() const { return m_lastSave; }
    /// The failed save's result (busy, failure), after save() returned false.
    const SaveResult& lastFailure() const { return m_lastFailure; }
    /// Every exam this wizard has stored so far (each eye its own save), oldest first.
    const QList<SavedExam>& storedExams() const { return m_stored; }
    /// The patient data lines handed to the map module (line 7 onwards as the kind gives them).
    QStringList patientDataLines(ExamEye eye, const QDateTime& when, double indConf) const;

    /// Tests: called at each point of a save.
    std::function<void(SavePoint)> saveCheckpoint;
    /// Tests and the command line: the map directory's module file names.
    static QString mapModuleFile(FirstMap map);

private:
    struct Eye;
    Eye& eye(ExamEye e);
    const Eye& eye(ExamEye e) const;
    QList<QDateTime> takeCaptureTimes(const Eye& x, int count) const;

    TDMPrincipal& m_dm;
    NewExamPatient m_patient;
    bool m_orto;
    const ExamClock& m_clock;
    int m_doctorCode = 0;
    QString m_doctorName;
    void* m_window = nullptr;
    std::array<std::unique_ptr<Eye>, 2> m_eyes;
    SaveResult m_lastSave;
    ExamStudy m_study;
    SaveResult m_lastFailure;
    QList<SavedExam> m_stored;
};

} // namespace lumetra
