#include "newexam/NewExamSession.h"

#include <algorithm>

namespace lumetra {

void NewExamSession::setStep(ExamEye eye, int n)
{
    m_step[index(eye)] = std::clamp(n, 1, kFinished);
}

bool NewExamSession::labelReachable(ExamEye eye, int tag) const
{
    const int s = step(eye);
    return s < kFinished && tag >= 1 && tag <= s;
}

bool NewExamSession::checkMark(ExamEye eye, int tag) const
{
    return tag >= 1 && tag <= 4 && tag < step(eye);
}

int NewExamSession::arrowStep(ExamEye eye) const
{
    const int s = step(eye);
    return s == kFinished ? 0 : s;
}

bool NewExamSession::executeEnabled(ExamEye eye) const
{
    return !m_running && step(eye) < kFinished;
}

CloseMode NewExamSession::closeMode() const
{
    for (const int s : m_step)
        if (s >= 2 && s <= 4)
            return CloseMode::Cancelar;
    return CloseMode::Fechar;
}

bool NewExamSession::labelClicked(ExamEye eye, int tag)
{
    if (m_running || !labelReachable(eye, tag))
        return false;
    setStep(eye, tag);
    return true;
}

StepRefusal NewExamSession::begin(ExamEye eye)
{
    if (m_running)
        return StepRefusal::Busy;
    const int s = step(eye);
    if (s == kFinished)
        return StepRefusal::Finished;
    if (s == 1 && !m_doctorChosen)
        return StepRefusal::NoDoctor;
    m_running = true;
    return StepRefusal::None;
}

void NewExamSession::finish(ExamEye eye, bool ok)
{
    m_running = false;
    const int s = step(eye);
    // The memos come up after every map step, whatever the module did.
    if (s == 3)
        m_large = true;
    if (!ok)
        return;
    if (s == 1)
        m_doctorLocked = true;
    setStep(eye, s < 4 ? s + 1 : kFinished);
    if (s == 4) {
        const int o = step(other(eye));
        if (o == 1 || o == kFinished)
            m_large = false;
    }
}

} // namespace lumetra
