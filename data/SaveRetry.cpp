#include "SaveRetry.h"

#include "UfrmDataModule.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>

#include <ibase.h>

namespace lumetra {

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

WorkstationBusyError::WorkstationBusyError(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text)
{
}

QString anotherWorkstationSavingText()
{
    return QStringLiteral(
        "Outra estação está gravando para este paciente neste momento. Nada desta gravação foi "
        "perdido: aguarde alguns segundos e tente novamente.");
}

int retryOnLockConflict(const std::function<void()>& work, const RetryPolicy& policy)
{
    int delay = policy.firstDelayMs;
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        bool lastWasUpdate = false;
        try {
            work();
            return attempt;
        } catch (const fb::DbError& e) {
            if (!fb::isLockConflict(e))
                throw;
            qCInfo(lcDatabase).noquote() << "lock conflict, try" << attempt << "of" << policy.attempts << ":"
                                         << e.statusText() << e.message();
            if (attempt >= policy.attempts || clock.elapsed() >= policy.budgetMs)
                throw WorkstationBusyError(anotherWorkstationSavingText());
            lastWasUpdate = e.codes().contains(isc_update_conflict) && !e.codes().contains(isc_lock_timeout);
        }
        if (lastWasUpdate) {
            // The holder committed while this one waited in the server's queue: the row is free
            // now, and a pause would only let a later comer take it first.
            QThread::msleep(ulong(QRandomGenerator::global()->bounded(3)));
            continue;
        }
        // Random, so that two workstations that met once do not meet again at the same instant.
        const int pause = delay / 2 + int(QRandomGenerator::global()->bounded(delay + 1));
        QThread::msleep(ulong(pause));
        delay = std::min(delay * 2, policy.maxDelayMs);
    }
}

void lockPatientRow(TDMPrincipal& dm, int patientCode)
{
    dm.executeProcedure(
        QStringLiteral("UPDATE PACIENTES SET TOTALEXAMES = TOTALEXAMES WHERE CODIGO = :Codigo"),
        {{QStringLiteral("Codigo"), patientCode}}, false);
}

QString plainDatabaseError(const fb::DbError& e)
{
    qCWarning(lcDatabase).noquote() << "statement failed:" << e.statusText() << e.message();
    if (fb::isLockConflict(e))
        return anotherWorkstationSavingText();
    for (const long code : e.codes()) {
        if (code == isc_network_error || code == isc_net_read_err || code == isc_net_write_err ||
            code == isc_shutdown || code == isc_att_shutdown || code == isc_conn_lost)
            return QStringLiteral(
                "A conexão com o servidor do banco de dados foi perdida. Verifique a rede e o "
                "servidor e tente novamente.");
        if (code == isc_no_priv)
            return QStringLiteral(
                "O usuário do banco de dados desta estação não tem permissão para esta operação. "
                "Peça ao técnico da clínica que atualize o banco de dados.");
        if (code == isc_foreign_key || code == isc_unique_key_violation || code == isc_no_dup)
            return QStringLiteral(
                "O registro foi alterado ou excluído por outra estação. Atualize a lista e tente "
                "novamente.");
    }
    return QStringLiteral("O banco de dados recusou a operação (os detalhes estão no registro do programa).");
}

namespace {

bool hasWorkstationColumn(TDMPrincipal& dm, const QString& table)
{
    return !dm.selectValue(QStringLiteral("SELECT 1 AS X FROM RDB$RELATION_FIELDS "
                                          "WHERE RDB$RELATION_NAME = :Tabela AND RDB$FIELD_NAME = 'ESTACAO'"),
                           {{QStringLiteral("Tabela"), table}}, QStringLiteral("X"))
                .isNull();
}

} // namespace

void stampWorkstation(TDMPrincipal& dm, const QString& table, int code)
{
    // Table names are the code's own constants; never a text from outside.
    if (table != QLatin1String("EXAMES") && table != QLatin1String("LAUDOS"))
        throw std::logic_error("stampWorkstation: unknown table");
    if (!hasWorkstationColumn(dm, table))
        return;
    dm.executeProcedure(QStringLiteral("UPDATE %1 SET ESTACAO = :Estacao WHERE CODIGO = :Codigo").arg(table),
                        {{QStringLiteral("Estacao"), dm.connectionSettings().workstationName()},
                         {QStringLiteral("Codigo"), code}},
                        false);
}

QString examWorkstation(TDMPrincipal& dm, int examCode)
{
    QString name;
    try {
        if (hasWorkstationColumn(dm, QStringLiteral("EXAMES")))
            name = dm.selectValue(QStringLiteral("SELECT ESTACAO FROM EXAMES WHERE CODIGO = :Codigo"),
                                  {{QStringLiteral("Codigo"), examCode}}, QStringLiteral("ESTACAO"))
                       .toString()
                       .trimmed();
    } catch (const fb::DbError& e) {
        qCWarning(lcDatabase).noquote() << "workstation of exam" << examCode << ":" << e.message();
    }
    return name.isEmpty() ? QStringLiteral("estação desconhecida") : QStringLiteral("estação ") + name;
}

} // namespace lumetra
