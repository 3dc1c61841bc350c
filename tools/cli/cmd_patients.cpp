// lumetra-cli patients list|add: the patients of the workstation's database, and a new patient
// through the registration's own form model and rules.
#include "RegistrationCli.h"

#include "registration/PatientFormModel.h"

namespace {

using namespace lumetra;

int runPatients(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("patients", args.error(), 2);
    const QString action = args.positional().value(0);
    const QStringList known =
        action == QLatin1String("add")
            ? QStringList{QStringLiteral("ini"), QStringLiteral("name"), QStringLiteral("rg")}
            : QStringList{QStringLiteral("ini")};
    if ((action != QLatin1String("list") && action != QLatin1String("add")) || args.positional().size() != 1)
        return cli::fail(
            "patients",
            QStringLiteral("uso: lumetra-cli patients list|add [--name NOME] [--rg RG] [--ini ARQUIVO]"), 2);
    if (!args.unknown(known).isEmpty())
        return cli::fail("patients",
                         QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(u' ')), 2);

    try {
        TDMPrincipal dm;
        if (!cli::openWorkstationDatabase(args, dm))
            return 1;
        if (action == QLatin1String("list")) {
            cli::printRecords(registration::listPacientes(dm));
            return 0;
        }
        return cli::runRecorded("patients", [&]() -> std::optional<int> {
            PatientFormModel patient(dm);
            patient.prepareAdd();
            patient.form().setText(QStringLiteral("NOME"), args.value(QStringLiteral("name")));
            patient.form().setText(QStringLiteral("RG"), args.value(QStringLiteral("rg")));
            const std::optional<SavedPatient> saved = patient.save();
            return saved ? std::optional<int>(saved->codigo) : std::nullopt;
        });
    } catch (const fb::DbError& e) {
        return cli::fail("patients", e.message());
    }
}

} // namespace

LUMETRA_CLI_COMMAND(
    "patients", "list|add [--name NOME] [--rg RG] [--ini ARQUIVO]  lista os pacientes (JSON) ou cadastra um",
    runPatients, false);
