// lumetra-cli search: the exam browser's patient and exam search, run headless with the same
// query builder as the search panel, printing the rows as a JSON array.
#include "Command.h"
#include "ProgramIdentity.h"
#include "WorkstationSettings.h"

#include "browser/BrowserQueries.h"

#include "UBIniSettings.h"
#include "UDMedicos.h"
#include "UfrmDataModule.h"
#include "lumetra_module.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

using namespace lumetra;

int runSearch(const QStringList& arguments)
{
    const cli::Args args(arguments);
    if (!args.error().isEmpty())
        return cli::fail("search", args.error(), 2);
    const QStringList known = {QStringLiteral("mode"), QStringLiteral("text"), QStringLiteral("doctor"),
                               QStringLiteral("ini")};
    if (!args.unknown(known).isEmpty())
        return cli::fail("search",
                         QStringLiteral("opção desconhecida: %1").arg(args.unknown(known).join(' ')), 2);
    bool ok = false;
    const int mode = args.value(QStringLiteral("mode")).toInt(&ok);
    if (!ok || mode < 0 || mode >= kSearchModeCount)
        return cli::fail("search", QStringLiteral("--mode deve ser de 0 a 6"), 2);
    const QString text = args.value(QStringLiteral("text"));
    const SearchMode searchMode = SearchMode(mode);
    if (text.isEmpty() && !searchModeUsesDoctor(searchMode))
        return cli::fail("search", QStringLiteral("Campo de busca vazio"), 2);

    TBIniSettings settings;
    if (const QString bad = cli::loadWorkstationSettings(cli::iniPath(args), settings); !bad.isEmpty())
        return cli::fail("search", bad);

    TDMPrincipal dm;
    dm.loadConnectionSettings(QFileInfo(settings.FileName()).absolutePath());
    const QString database = settings.databaseDir() + QStringLiteral("/DATABASE.GDB");
    if (!dm.PSetDataBaseName(database))
        return cli::fail("search", QStringLiteral("não foi possível abrir o banco de dados %1. %2")
                                       .arg(database, dm.openFailure())
                                       .trimmed());

    try {
        DoctorFilter doctor = DoctorFilter::todos();
        if (args.has(QStringLiteral("doctor"))) {
            const QString entry = args.value(QStringLiteral("doctor"));
            if (entry == QLatin1String("*** Sem Exames")) {
                doctor = DoctorFilter::semExames();
            } else if (entry != QLatin1String("*** Todos")) {
                const int code = entry.toInt(&ok);
                const QString name = ok ? TDMedicos(dm).SelectNomeMedicoByCodigo(code) : QString();
                if (name.isEmpty())
                    return cli::fail("search", QStringLiteral("médico não encontrado: %1").arg(entry), 2);
                doctor = DoctorFilter::doctor(code, name);
            }
        }
        DataSet& ds = dm.IBQueryBuscaPac;
        openBrowserQuery(ds, searchQuery(searchMode, text, doctor));
        QJsonArray rows;
        for (; !ds.isEmpty() && !ds.eof(); ds.next()) {
            QJsonObject row;
            row.insert(QStringLiteral("code"), ds.asInteger(QStringLiteral("CODIGO")));
            row.insert(QStringLiteral("name"), ds.asString(QStringLiteral("NOME")));
            row.insert(QStringLiteral("rg"), ds.asString(QStringLiteral("RG")));
            if (searchModeFindsExams(searchMode))
                row.insert(QStringLiteral("exam"), ds.asInteger(QStringLiteral("EXAME")));
            rows.append(row);
        }
        ds.close();
        const QByteArray out = QJsonDocument(rows).toJson(QJsonDocument::Compact);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fputc('\n', stdout);
    } catch (const fb::DbError& e) {
        return cli::fail("search", e.message());
    }
    return 0;
}

} // namespace

LUMETRA_CLI_COMMAND(
    "search",
    "--mode 0..6 --text TEXTO [--doctor CÓDIGO] [--ini ARQUIVO]  a busca de pacientes e exames do "
    "navegador, em JSON",
    runSearch, false);
