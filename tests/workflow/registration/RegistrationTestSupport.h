#pragma once
// A fresh embedded clinical database with the message service recording, for the registration
// tests; and small helpers that put rows in it the way the rest of the program would.

#include "DbTestSupport.h"

#include "MessageService.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

#include <QDate>
#include <QTime>

namespace lumetra::test {

class RegistrationDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(Backend::Embedded);
        dm = db->connect();
    }
    void TearDown() override
    {
        dm.reset();
        db.reset();
    }

    int addDoctor(const QString& nome, const QString& crm = {})
    {
        MedicoDados m;
        m.Nome = nome;
        m.Crm = crm;
        return TDMedicos(*dm).InsertMedicos(m);
    }
    int addPatient(const QString& nome, const QString& rg = {})
    {
        PacienteDados p;
        p.Nome = nome;
        p.Rg = rg;
        return TDPacientes(*dm).InsertPacientes(p, QDate(2020, 1, 2), 0);
    }
    void addExam(int codPaciente, int codResp)
    {
        TDExames(*dm).InsertExames(codPaciente, codResp, QDate(2024, 5, 6), QTime(10, 11, 12),
                                   QStringLiteral("OD"), 0.9, QStringLiteral("T"), QString(), QString(),
                                   QString(), 32, QStringLiteral("1"));
    }
    /// The stored row, read on a data set of its own.
    QVariantMap row(const QString& table, int codigo)
    {
        DataSet q(dm->IBTransaction);
        q.setSql(QStringLiteral("SELECT * FROM %1 WHERE CODIGO = :Codigo").arg(table));
        q.setParam(QStringLiteral("Codigo"), codigo);
        q.open();
        QVariantMap r = q.eof() ? QVariantMap() : q.record();
        q.close();
        return r;
    }
    int count(const QString& table)
    {
        return dm
            ->selectValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {}, QStringLiteral("COUNT"))
            .toInt();
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDMPrincipal> dm;
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
};

} // namespace lumetra::test
