// lumetra-cli export: an exam as DICOM objects (optionally sent to the PACS) or as a CSV grid.
#include "Command.h"
#include "WorkstationDatabase.h"

#include "ConeLibrary.h"
#include "ConvertError.h"
#include "ExamExport.h"
#include "dicom/DicomSend.h"

#include <QJsonArray>

namespace lumetra::cli {

namespace {

int runExport(const QStringList& arguments)
{
    const char* name = "export";
    if (arguments.isEmpty() ||
        (arguments[0] != QLatin1String("dicom") && arguments[0] != QLatin1String("csv")))
        return fail(name, QStringLiteral("uso: export dicom|csv ..."), 2);
    const bool dicom = arguments[0] == QLatin1String("dicom");
    const Args args(arguments.mid(1), {QStringLiteral("send")});
    // "--separador ;" gives the Brazilian spreadsheet form (";" and "," decimals).
    if (!args.error().isEmpty())
        return fail(name, args.error(), 2);
    QStringList known{QStringLiteral("exam"), QStringLiteral("out"), QStringLiteral("ini")};
    if (dicom)
        known << QStringLiteral("send");
    else
        known << QStringLiteral("map") << QStringLiteral("separador");
    if (const QStringList unknown = args.unknown(known); !unknown.isEmpty())
        return fail(name, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);
    bool ok = false;
    const int exam = args.value(QStringLiteral("exam")).toInt(&ok);
    if (!ok || exam <= 0)
        return fail(name, QStringLiteral("--exam deve ser o código de um exame"), 2);
    const QString out = args.value(QStringLiteral("out"));
    if (out.isEmpty())
        return fail(name, QStringLiteral("--out é obrigatório"), 2);
    int mapType = 0;
    const QString separator = args.value(QStringLiteral("separador"), QStringLiteral(","));
    if (separator != QLatin1String(",") && separator != QLatin1String(";"))
        return fail(name, QStringLiteral("--separador deve ser \",\" ou \";\""), 2);
    if (!dicom) {
        mapType = args.value(QStringLiteral("map")).toInt(&ok);
        if (!ok || mapType < 0 || mapType > 6)
            return fail(name, QStringLiteral("--map deve ser um número de 0 a 6"), 2);
    }

    try {
        TBIniSettings settings;
        TDMPrincipal dm;
        if (!openWorkstationDatabase(args, settings, dm))
            return 1;
        ConeLibrary& cone = coneLibrary();
        if (!cone.loaded() && !cone.bind(programDir() + QStringLiteral("/ViruZere.so")))
            return fail(name, cone.errorText());
        if (!dicom) {
            exportExamCsv(dm, exam, mapType, settings, out, &cone, separator == QLatin1String(";"));
            printJson(QJsonObject{{QStringLiteral("files"), QJsonArray{out}}});
            return 0;
        }
        const DicomIdentity identity = dicomIdentityFromSettings(settings, dm);
        const DicomExportFiles files =
            writeDicomExam(loadExamForExport(dm, exam, settings, &cone), identity, out);
        QStringList written{files.topography};
        if (!files.photograph.isEmpty())
            written << files.photograph;
        QJsonObject result{{QStringLiteral("files"), QJsonArray::fromStringList(written)}};
        if (!args.has(QStringLiteral("send"))) {
            result.insert(QStringLiteral("sent"), QJsonArray());
            printJson(result);
            return 0;
        }
        SendReport report;
        try {
            report = sendToPacs(pacsPeerFromSettings(settings), written);
        } catch (const DicomExportError& e) {
            report.notSent = written;
            report.failure = DicomFailure::Other;
            report.message = e.text();
        }
        // The files are written whatever the PACS did: the JSON names them, and what went.
        result.insert(QStringLiteral("sent"), QJsonArray::fromStringList(report.sent));
        result.insert(QStringLiteral("notSent"), QJsonArray::fromStringList(report.notSent));
        if (!report.complete()) {
            result.insert(QStringLiteral("failure"),
                          report.partial() ? QStringLiteral("partial") : dicomFailureName(report.failure));
            result.insert(QStringLiteral("reason"), dicomFailureName(report.failure));
            result.insert(QStringLiteral("message"), report.message);
            printJson(result);
            return fail(name, report.message);
        }
        printJson(result);
    } catch (const DicomExportError& e) {
        return fail(name, e.text());
    } catch (const EConvertError& e) {
        return fail(name, e.text());
    }
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "export",
    "dicom --exam CÓDIGO --out DIRETÓRIO [--send] [--ini ARQUIVO]\n"
    "      exame como objetos DICOM (mapa de topografia corneana e imagem central); --send envia ao PACS\n"
    "  export csv --exam CÓDIGO --map 0..6 --out ARQUIVO.csv [--separador ,|;] [--ini ARQUIVO]\n"
    "      grade polar 360 x 301 de um mapa do exame (CSV com cabeçalho; \";\" com vírgula decimal)",
    lumetra::cli::runExport, false);
