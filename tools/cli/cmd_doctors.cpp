// lumetra-cli doctors list|add: the doctors of the workstation's database, and a new doctor
// through the registration's own form model and rules.
#include "RegistrationCli.h"

#include "registration/DoctorFormModel.h"

namespace {

using namespace lumetra;

int runDoctors(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("doctors", args.error(), 2);
    const QString action = args.positional().value(0);
    const QStringList known = action == QLatin1String("add")
                                  ? QStringList{QStringLiteral("ini"), QStringLiteral("name"),
                                                QStringLiteral("rg"), QStringLiteral("crm")}
                                  : QStringList{QStringLiteral("ini")};
    if ((action != QLatin1String("list") && action != QLatin1String("add")) || args.positional().size() != 1)
        return cli::fail(
            "doctors",
            QStringLiteral(
                "uso: lumetra-cli doctors list|add [--name NOME] [--rg RG] [--crm CRM] [--ini ARQUIVO]"),
            2);
    if (!args.unknown(known).isEmpty())
        return cli::fail("doctors",
                         QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(u' ')), 2);

    try {
        TDMPrincipal dm;
        if (!cli::openWorkstationDatabase(args, dm))
            return 1;
        if (action == QLatin1String("list")) {
            cli::printRecords(registration::listMedicos(dm));
            return 0;
        }
        return cli::runRecorded("doctors", [&]() -> std::optional<int> {
            DoctorFormModel doctor(dm);
            doctor.prepareAdd();
            doctor.form().setText(QStringLiteral("NOME"), args.value(QStringLiteral("name")));
            doctor.form().setText(QStringLiteral("RG"), args.value(QStringLiteral("rg")));
            doctor.form().setText(QStringLiteral("CRM"), args.value(QStringLiteral("crm")));
            return doctor.save();
        });
    } catch (const fb::DbError& e) {
        return cli::fail("doctors", e.message());
    }
}

} // namespace

LUMETRA_CLI_COMMAND(
    "doctors",
    "list|add [--name NOME] [--rg RG] [--crm CRM] [--ini ARQUIVO]  lista os médicos (JSON) ou cadastra um",
    runDoctors, false);
