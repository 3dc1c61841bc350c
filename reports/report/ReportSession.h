#pragma once
/// \file
/// The report editor's state without widgets: the five box texts, the current box, the exam
/// codes and choice texts, new or opened, saved; the save question and the save itself; what
/// the page prints.

#include "report/ReportComposer.h"
#include "report/ReportPage.h"
#include "report/ReportStore.h"

#include <QDateTime>
#include <array>

namespace lumetra::report {

class ReportSession
{
public:
    enum class Mode { Empty, New, Opened };

    /// A composed report (new, editable).
    void startNew(const ComposedReport& composed, const QString& doctorName);
    /// An opened report (read-only).
    void startOpened(const OpenedReport& opened);
    void clear();

    Mode mode() const { return m_mode; }
    bool editable() const { return m_mode == Mode::New && !m_saved; }
    bool saved() const { return m_saved; }
    /// A new report not yet saved with text in it ("Fechar" asks first).
    bool unsaved() const { return m_mode == Mode::New && !m_saved; }
    bool boxEnabled(Box box) const;
    int reportCode() const { return m_code; }

    const QString& text(Box box) const { return m_boxes[int(box)]; }
    /// Typed text; refused (false, nothing changed) when the session is not editable.
    bool setText(Box box, const QString& text);
    /// Fills the placeholder in the box, and in the other eye's box too when sameReport is on
    /// and the box is an eye box.
    void fillPlaceholder(Box box, int group, const QString& phrase);

    bool sameReport() const { return m_same; }
    void setSameReport(bool on) { m_same = on; }

    /// The boxes (OD, OS, CO, as they stand) with required placeholders unfilled: saving,
    /// printing, the preview and the PDF all stop on them.
    QList<UnfilledBox> unfilled() const { return unfilledBoxes(m_boxes); }
    /// Saves once; a second call, or a call on an opened report, does nothing and answers false.
    bool save(TDMPrincipal& dm, const QString& reportsDir, int patientCode, const QDateTime& now);

    /// The patient's registered birth date and the signing doctor's CRM, for the page.
    void setIdentity(const QString& birthDate, const QString& doctorCrm);
    /// The maps of an opened report, measured again from its exams (a composed report has its own).
    void setEyes(const std::array<EyeResult, 2>& eyes) { m_eyes = eyes; }
    const std::array<EyeResult, 2>& eyes() const { return m_eyes; }

    /// What the printed page shows; now: the emission moment of a composed report. The boxes
    /// expanded and closed up where an empty placeholder left blanks.
    ReportPageData pageData(const QString& patientName, const QDateTime& now) const;

    const KeratoconusIndices& indices(Box eye) const
    {
        return eye == Box::OS ? m_leftIndices : m_rightIndices;
    }
    int rightExam() const { return m_rightExam; }
    int leftExam() const { return m_leftExam; }
    MapKind map() const { return m_map; }

private:
    void fillEye(Box box, int group, const QString& phrase);

    Mode m_mode = Mode::Empty;
    bool m_saved = false;
    bool m_saving = false;
    bool m_same = false;
    int m_code = 0;
    std::array<QString, kBoxCount> m_boxes;
    int m_rightExam = -1, m_leftExam = -1;
    QString m_rightCaption, m_leftCaption;
    QString m_doctor;
    MapKind m_map = MapKind::Axial;
    QString m_emission; ///< opened report: its row's date and time
    QDate m_emissionDate;
    KeratoconusIndices m_rightIndices, m_leftIndices;
    QString m_rightProgression, m_leftProgression;
    std::array<EyeResult, 2> m_eyes;
    QString m_birth, m_crm;
};

} // namespace lumetra::report
