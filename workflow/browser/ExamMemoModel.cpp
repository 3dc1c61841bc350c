#include "browser/ExamMemoModel.h"

namespace lumetra {

void ExamMemoModel::load(const QString& diagnosis, const QString& observation, bool ownDoctor)
{
    m_pages[0] = {diagnosis, diagnosis, false};
    m_pages[1] = {observation, observation, false};
    m_ownDoctor = ownDoctor;
}

bool ExamMemoModel::describe(int page)
{
    if (!m_ownDoctor)
        return false;
    m_pages[index(page)].editing = true;
    return true;
}

QString ExamMemoModel::edit(int page, const QString& text)
{
    Page& p = m_pages[index(page)];
    if (!p.editing)
        return p.working;
    // A longer text would fail the save with the engine's truncation error.
    p.working = text.left(kExamMemoLength);
    return p.working;
}

void ExamMemoModel::saved(int page)
{
    Page& p = m_pages[index(page)];
    p.stored = p.working;
    p.editing = false;
}

void ExamMemoModel::discard(int page)
{
    Page& p = m_pages[index(page)];
    p.working = p.stored;
    p.editing = false;
}

bool ExamMemoModel::unsaved(int page) const
{
    const Page& p = m_pages[index(page)];
    return p.editing && p.working != p.stored;
}

MemoControls ExamMemoModel::controls(int page) const
{
    const Page& p = m_pages[index(page)];
    return {m_ownDoctor && !p.editing, p.editing, !p.editing};
}

QString ExamMemoModel::saveQuestion(int page)
{
    return QStringLiteral("Deseja gravar as alterações %1 do exame?")
        .arg(index(page) == 0 ? QStringLiteral("do diagnóstico") : QStringLiteral("das observações"));
}

} // namespace lumetra
