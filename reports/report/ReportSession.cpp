#include "report/ReportSession.h"

#include "report/ReportPage.h"
#include "report/ReportProgression.h"

#include "DisplayFormat.h"

namespace lumetra::report {

void ReportSession::clear()
{
    *this = ReportSession();
}

void ReportSession::startNew(const ComposedReport& composed, const QString& doctorName)
{
    clear();
    m_mode = Mode::New;
    m_boxes = composed.boxes;
    m_rightExam = composed.right.examCode;
    m_leftExam = composed.left.examCode;
    m_rightCaption = composed.right.caption;
    m_leftCaption = composed.left.caption;
    m_doctor = doctorName;
    m_map = composed.map;
    m_rightIndices = composed.right.indices;
    m_leftIndices = composed.left.indices;
    m_rightProgression = composed.right.progression;
    m_leftProgression = composed.left.progression;
    m_eyes = {composed.right, composed.left};
}

void ReportSession::setIdentity(const QString& birthDate, const QString& doctorCrm)
{
    m_birth = birthDate;
    m_crm = doctorCrm;
}

void ReportSession::startOpened(const OpenedReport& opened)
{
    clear();
    m_mode = Mode::Opened;
    m_boxes = opened.boxes;
    m_code = opened.entry.codigo;
    m_rightExam = opened.entry.medidaOD;
    m_leftExam = opened.entry.medidaOS;
    m_rightCaption = opened.rightCaption;
    m_leftCaption = opened.leftCaption;
    m_doctor = opened.doctorName;
    m_map = opened.map;
    m_emission = display::date(opened.entry.data) + u' ' + display::time(opened.entry.hora);
    m_emissionDate = opened.entry.data;
    m_eyes[0].examCode = opened.entry.medidaOD;
    m_eyes[1].examCode = opened.entry.medidaOS;
    m_eyes[0].caption = opened.rightCaption;
    m_eyes[1].caption = opened.leftCaption;
}

bool ReportSession::boxEnabled(Box box) const
{
    if (!editable())
        return false;
    if (box == Box::OD)
        return m_rightExam != -1;
    if (box == Box::OS)
        return m_leftExam != -1;
    return true;
}

bool ReportSession::setText(Box box, const QString& text)
{
    if (!boxEnabled(box))
        return false;
    m_boxes[int(box)] = text;
    return true;
}

void ReportSession::fillEye(Box box, int group, const QString& phrase)
{
    QString& text = m_boxes[int(box)];
    if (group != kIndicesGroup && group != kProgressionGroup) {
        text = fill(text, group, phrase);
        return;
    }
    // The indices and progression sentences: the placeholder joins the paragraph when first
    // picked, and the phrase's fields take this eye's own values.
    bool present = false;
    for (const Placeholder& p : placeholders(text))
        present = present || p.number == group;
    if (!present)
        text += QStringLiteral(" #%1#").arg(group);
    const bool right = box == Box::OD;
    text = fill(text, group,
                group == kIndicesGroup
                    ? indicesPhrase(phrase, right ? m_rightIndices : m_leftIndices)
                    : progressionPhrase(phrase, right ? m_rightProgression : m_leftProgression));
}

void ReportSession::fillPlaceholder(Box box, int group, const QString& phrase)
{
    if (!boxEnabled(box) || box == Box::CM)
        return;
    if (box != Box::OD && box != Box::OS) {
        m_boxes[int(box)] = fill(m_boxes[int(box)], group, phrase);
        return;
    }
    fillEye(box, group, phrase);
    const Box other = box == Box::OD ? Box::OS : Box::OD;
    if (m_same && boxEnabled(other))
        fillEye(other, group, phrase);
}

bool ReportSession::save(TDMPrincipal& dm, const QString& reportsDir, int patientCode, const QDateTime& now)
{
    if (!editable() || m_saving)
        return false;
    m_saving = true;
    std::array<QString, kBoxCount> texts;
    for (Box b : kAllBoxes)
        texts[int(b)] = b == Box::CM ? text(b) : expand(text(b));
    const SaveOutcome outcome =
        saveNewReport(dm, reportsDir, patientCode, m_rightExam, m_leftExam, texts, now.date(), now.time());
    m_saving = false;
    if (outcome.saved) {
        m_saved = true;
        m_code = outcome.codigo;
    }
    return outcome.saved;
}

ReportPageData ReportSession::pageData(const QString& patientName, const QDateTime& now) const
{
    ReportPageData d;
    d.patientName = patientName;
    d.doctorName = m_doctor;
    d.examsLine = m_rightCaption + QStringLiteral("  ") + m_leftCaption;
    d.emission =
        m_mode == Mode::Opened ? m_emission : display::date(now.date()) + u' ' + display::time(now.time());
    d.emissionDate = m_mode == Mode::Opened ? m_emissionDate : now.date();
    d.mapType = mapTypeLine(m_map);
    for (Box b : kAllBoxes)
        d.boxes[int(b)] = b == Box::CM ? text(b) : printedText(expand(text(b)));
    d.doctorCrm = m_crm;
    d.patientBirth = m_birth;
    d.map = m_map;
    d.eyes = m_eyes;
    const QDate examDay = m_eyes[0].date.isValid() ? m_eyes[0].date : m_eyes[1].date;
    d.patientAge = ageAt(m_birth, examDay);
    return d;
}

} // namespace lumetra::report
