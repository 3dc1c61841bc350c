// lumetra-cli report: the medical report headless. "compose" prints the five composed boxes of
// a new report as JSON; "pdf" prints a stored report, or a freshly composed one, to PDF through
// the painting function of the print preview and the printer.
#include "Command.h"
#include "WorkstationDatabase.h"

#include "report/ReportComposer.h"
#include "report/ReportEnvironment.h"
#include "report/ReportPage.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"

#include "ConeLibrary.h"
#include "ConvertError.h"
#include "FbClient.h"
#include "UBMapOperation.h"
#include "UDMedicos.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace lumetra::cli {
namespace {

using namespace lumetra::report;

const char* kName = "report";

struct Workstation
{
    TBIniSettings settings;
    TDMPrincipal dm;
};

/// The workstation's settings and database, and the cone-data library beside the executable
/// when it is there (axial and tangential maps do without it).
int openWorkstation(const Args& args, Workstation& ws)
{
    try {
        if (!openWorkstationDatabase(args, ws.settings, ws.dm))
            return 1;
    } catch (const std::exception& e) {
        return fail(kName, QString::fromUtf8(e.what()));
    }
    ConeLibrary& cone = coneLibrary();
    const QString conePath = programDir() + QStringLiteral("/ViruZere.so");
    if (!cone.loaded() && QFileInfo::exists(conePath))
        cone.bind(conePath);
    return 0;
}

int examOption(const Args& args, const QString& name, int& code)
{
    bool ok = false;
    code = args.value(name).toInt(&ok);
    if (!args.has(name) || !ok || code < 0)
        return fail(kName, QStringLiteral("--%1 precisa do código de um exame (0 para nenhum)").arg(name), 2);
    return 0;
}

/// The patient of the chosen exams (they must be one patient's).
int patientOf(Workstation& ws, int od, int os, int& patient)
{
    patient = 0;
    for (int code : {od, os}) {
        if (code == 0)
            continue;
        const QVariant p =
            ws.dm.selectValue(QStringLiteral("SELECT CODPACIENTE FROM EXAMES WHERE CODIGO = :Codigo"),
                              {{QStringLiteral("Codigo"), code}}, QStringLiteral("CODPACIENTE"));
        if (p.isNull())
            return fail(kName, QStringLiteral("exame não encontrado: %1").arg(code));
        if (patient && patient != p.toInt())
            return fail(kName,
                        QStringLiteral("os exames %1 e %2 são de pacientes diferentes").arg(od).arg(os), 2);
        patient = p.toInt();
    }
    return 0;
}

/// Composes the report of --od/--os/--map into the session.
int composeInto(Workstation& ws, const Args& args, ReportSession& session, QString& patientName)
{
    int od = 0, os = 0;
    if (int s = examOption(args, QStringLiteral("od"), od))
        return s;
    if (int s = examOption(args, QStringLiteral("os"), os))
        return s;
    const QString map = args.value(QStringLiteral("map"), QStringLiteral("axial"));
    if (map != QLatin1String("axial") && map != QLatin1String("tangential"))
        return fail(kName, QStringLiteral("--map deve ser axial ou tangential"), 2);
    int patient = 0;
    if (int s = patientOf(ws, od, os, patient))
        return s;
    // The responsible doctor of the right-eye exam, else of the left-eye exam, signs.
    int doctor = 0;
    for (int code : {od, os})
        if (!doctor && code)
            doctor = readExam(ws.dm, code).codResp;
    DatabaseReportContext context(ws.dm, patient, doctor);
    TBMapOperation exam;
    ComposeInputs in;
    in.right = od ? ExamChoice::exam(od) : ExamChoice::none();
    in.left = os ? ExamChoice::exam(os) : ExamChoice::none();
    in.map = map == QLatin1String("tangential") ? MapKind::Tangential : MapKind::Axial;
    in.params = environmentFromSettings(ws.settings, ws.dm, exam).params;
    in.examsDir = ws.settings.examsDir();
    const ComposedReport composed = compose(context, in, exam);
    if (!composed.ok)
        return fail(kName, composed.error);
    for (const QString& note : composed.notes)
        std::fprintf(stderr, "lumetra-cli %s: %s\n", kName, qUtf8Printable(note));
    session.startNew(composed, context.doctorName());
    patientName = context.patientName();
    return 0;
}

int runCompose(const QStringList& arguments)
{
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail(kName, args.error(), 2);
    const QStringList unknown = args.unknown(
        {QStringLiteral("od"), QStringLiteral("os"), QStringLiteral("map"), QStringLiteral("ini")});
    if (!unknown.isEmpty())
        return fail(kName, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);
    Workstation ws;
    if (int s = openWorkstation(args, ws))
        return s;
    try {
        ReportSession session;
        QString patientName;
        if (int s = composeInto(ws, args, session, patientName))
            return s;
        QJsonObject out;
        for (Box b : kAllBoxes)
            out.insert(boxKey(b), session.text(b));
        printJson(out);
    } catch (const fb::DbError& e) {
        return fail(kName, e.message());
    }
    return 0;
}

int runPdf(const QStringList& arguments)
{
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail(kName, args.error(), 2);
    const QStringList unknown =
        args.unknown({QStringLiteral("code"), QStringLiteral("od"), QStringLiteral("os"),
                      QStringLiteral("map"), QStringLiteral("out"), QStringLiteral("ini")});
    if (!unknown.isEmpty())
        return fail(kName, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);
    const QString outPath = args.value(QStringLiteral("out"));
    if (outPath.isEmpty())
        return fail(kName, QStringLiteral("--out ARQUIVO.pdf é obrigatório"), 2);
    if (args.has(QStringLiteral("code")) ==
        (args.has(QStringLiteral("od")) || args.has(QStringLiteral("os"))))
        return fail(kName, QStringLiteral("use --code LAUDO ou --od EXAME --os EXAME"), 2);
    Workstation ws;
    if (int s = openWorkstation(args, ws))
        return s;
    try {
        ReportSession session;
        QString patientName;
        if (args.has(QStringLiteral("code"))) {
            bool ok = false;
            const int code = args.value(QStringLiteral("code")).toInt(&ok);
            const QVariant patient =
                ok ? ws.dm.selectValue(
                         QStringLiteral("SELECT CODPACIENTE FROM LAUDOS WHERE CODIGO = :Codigo"),
                         {{QStringLiteral("Codigo"), code}}, QStringLiteral("CODPACIENTE"))
                   : QVariant();
            if (patient.isNull())
                return fail(
                    kName,
                    QStringLiteral("laudo não encontrado: %1").arg(args.value(QStringLiteral("code"))));
            const OpenedReport opened = openReport(ws.dm, ws.settings.reportsDir(), patient.toInt(), code);
            if (!opened.ok)
                return fail(kName, QStringLiteral("laudo %1 não pôde ser lido").arg(code));
            session.startOpened(opened);
            patientName = DatabaseReportContext(ws.dm, patient.toInt(), 0).patientName();
        } else if (int s = composeInto(ws, args, session, patientName)) {
            return s;
        }
        ReportPageData page = session.pageData(patientName, QDateTime::currentDateTime());
        loadClinic(page, ws.settings.rootDir(), ws.settings.clinicName(), ws.settings.clinicAddress(),
                   ws.settings.clinicCityState(), ws.settings.clinicPhone());
        QStringList overflow;
        if (!writeReportPdf(page, outPath, &overflow))
            return fail(kName,
                        QStringLiteral("não foi possível gravar %1").arg(QDir::toNativeSeparators(outPath)));
        if (!overflow.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(overflowMessage(overflow)));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(outPath)));
    } catch (const fb::DbError& e) {
        return fail(kName, e.message());
    }
    return 0;
}

int runReport(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return fail(kName, QStringLiteral("uso: lumetra-cli report compose|pdf ..."), 2);
    const QString sub = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (sub == QLatin1String("compose"))
        return runCompose(rest);
    if (sub == QLatin1String("pdf"))
        return runPdf(rest);
    return fail(kName, QStringLiteral("subcomando desconhecido: %1 (compose ou pdf)").arg(sub), 2);
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "report",
    "compose --od EXAME --os EXAME [--map axial|tangential] [--ini ARQUIVO]\n"
    "      os cinco textos compostos de um laudo novo (JSON; 0 para nenhum exame)\n"
    "  report pdf (--code LAUDO | --od EXAME --os EXAME [--map axial|tangential]) --out ARQUIVO.pdf "
    "[--ini ARQUIVO]\n      um laudo gravado, ou composto agora, em PDF",
    lumetra::cli::runReport, true);
