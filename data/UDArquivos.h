#pragma once
/// \file
/// Exam images (ARQUIVOS): the JPEG bytes of the central and lateral capture of an exam.
/// A stream here is the byte content of an in-memory stream.

#include "UfrmDataModule.h"

namespace lumetra {

class TDArquivos
{
public:
    explicit TDArquivos(TDMPrincipal& dm) : m_dm(dm) {}

    /// Stores both images (either may be empty) and commits.
    void InsertArquivos(int CodigoExame, const QByteArray& central, const QByteArray& lateral);
    /// The exam's two images; both empty (and false) when the exam has no image row.
    bool SelectArquivos(int CodigoExame, QByteArray& central, QByteArray& lateral);

private:
    TDMPrincipal& m_dm;
};

} // namespace lumetra
