#include "UDArquivos.h"

namespace lumetra {

void TDArquivos::InsertArquivos(int CodigoExame, const QByteArray& central, const QByteArray& lateral)
{
    // An empty stream is stored as an empty image, not as a missing one.
    const QByteArray empty(QByteArrayLiteral(""));
    m_dm.executeProcedure(
        QStringLiteral("Execute Procedure InsertArquivos  :Codigo_Exames,:Imagem_Central,:Imagem_Lateral"),
        {{QStringLiteral("Codigo_Exames"), CodigoExame},
         {QStringLiteral("Imagem_Central"), central.isNull() ? empty : central},
         {QStringLiteral("Imagem_Lateral"), lateral.isNull() ? empty : lateral}},
        true);
}

bool TDArquivos::SelectArquivos(int CodigoExame, QByteArray& central, QByteArray& lateral)
{
    DataSet& q = m_dm.IBOperation;
    q.close();
    q.setSql(
        QStringLiteral("SELECT Imagem_Central,Imagem_Lateral FROM Arquivos WHERE Codigo_Exames=:CodExame"));
    q.clearParams();
    q.setParam(QStringLiteral("CodExame"), CodigoExame);
    q.open();
    const bool found = !q.isEmpty();
    central = found ? q.asBytes(QStringLiteral("Imagem_Central")) : QByteArray();
    lateral = found ? q.asBytes(QStringLiteral("Imagem_Lateral")) : QByteArray();
    q.close();
    return found;
}

} // namespace lumetra
