#include "UnitOfWork.h"

#include <stdexcept>

namespace lumetra {

UnitOfWork::UnitOfWork(TDMPrincipal& dm) : m_dm(dm)
{
    if (m_dm.m_unit)
        throw std::logic_error("UnitOfWork: a unit of work is already open on this data module");
    m_dm.m_unit = this;
    // Before the unit's first read: what it counts and what it writes share one transaction.
    try {
        m_dm.beginWrite();
    } catch (...) {
        m_dm.m_unit = nullptr;
        throw;
    }
}

UnitOfWork::~UnitOfWork()
{
    if (!m_open)
        return;
    end();
    try {
        m_dm.PRollbackDataBase();
    } catch (const fb::DbError&) {
        // Nothing was committed; a connection that cannot even restart its transaction is
        // reported by the next statement.
    }
}

void UnitOfWork::end()
{
    m_open = false;
    if (m_dm.m_unit == this)
        m_dm.m_unit = nullptr;
}

void UnitOfWork::commit()
{
    if (!m_open)
        throw std::logic_error("UnitOfWork: commit after the unit ended");
    end();
    m_dm.commitNow();
}

} // namespace lumetra
