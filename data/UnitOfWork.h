#pragma once
/// \file
/// One unit of work on the data module: several writes without a commit between them, then one
/// commit or, on every other way out of the scope (an exception included), one rollback.
///
///     UnitOfWork unit(dm);
///     const int od = exames.InsertExames(...);   // its own commit is held back
///     arquivos.InsertArquivos(od, ...);
///     pacientes.UpdateExamesPacientesByCodigo(...);
///     unit.commit();                             // all of it, or nothing
///
/// While the unit is open, `PCommitDataBase` (and so the commit of every TD* write) does nothing.
/// Units do not nest: opening a second one on the same data module throws std::logic_error.

#include "UfrmDataModule.h"

namespace lumetra {

class UnitOfWork
{
public:
    explicit UnitOfWork(TDMPrincipal& dm);
    /// Without commit(): `PRollbackDataBase`, which restarts the transaction and reopens the
    /// tables. Errors of the rollback are swallowed (the work is lost either way).
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    /// Commits everything once (`PCommitDataBase`) and ends the unit. When the commit fails the
    /// work is rolled back, the unit ends and the fb::DbError reaches the caller.
    void commit();
    bool isOpen() const { return m_open; }

private:
    void end();

    TDMPrincipal& m_dm;
    bool m_open = true;
};

} // namespace lumetra
