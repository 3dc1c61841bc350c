// lumetra-cli report: the medical report headless. "compose" prints the five composed boxes of
// a new report as JSON; "pdf" writes a stored report, or a freshly composed one with its
// placeholders filled by phrase codes, to PDF, and "print" sends it to a print queue, both
// through the objects of the report editor (the same check of unfilled boxes, the same page).
#include "Command.h"
#include "WorkstationDatabase.h"

#include "progression/ProgressionOpener.h"
#include "report/ReportComposer.h"
#include "report/ReportEnvironment.h"
#include "report/ReportPage.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"
#include "report/UfrmLauRelat.h"

#include "ConeLibrary.h"
#include "ConvertError.h"
#include "FbClient.h"
#include "UBMapOperation.h"
#include "UDMedicos.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <optional>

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
    installReportProgression(ws.dm, &ws.settings);
    const ComposedReport composed = compose(context, in, exam);
    if (!composed.ok)
        return fail(kName, composed.error);
    for (const QString& note : composed.notes)
        std::fprintf(stderr, "lumetra-cli %s: %s\n", kName, qUtf8Printable(note));
    session.startNew(composed, context.doctorName());
    session.setIdentity(context.patientBirthDate(), context.doctorCrm());
    patientName = context.patientName();
    return 0;
}

/// --frase [CAIXA:]N=CÓDIGO, as many as given (taken out of the arguments before parsing).
QStringList takePhraseOptions(QStringList& arguments, QString& error)
{
    QStringList specs;
    for (int i = 0; i < arguments.size();) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--frase")) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("--frase precisa de um valor (N=CÓDIGO)");
                return {};
            }
            specs << arguments[i + 1];
            arguments.remove(i, 2);
        } else if (a.startsWith(QLatin1String("--frase="))) {
            specs << a.mid(8);
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return specs;
}

std::optional<Box> boxOfKey(const QString& key)
{
    for (Box b : {Box::CE, Box::OD, Box::OS, Box::CO})
        if (boxKey(b).compare(key, Qt::CaseInsensitive) == 0)
            return b;
    return std::nullopt;
}

/// Fills the composed report's placeholders as the doctor would from the phrase tree: each
/// --frase puts phrase CÓDIGO into placeholder N of the box named (or of every box of the
/// phrase's kind: both eyes for an eye phrase); --frases primeira puts the first phrase of
/// each group into every placeholder left.
int fillPhrases(TDMPrincipal& dm, ReportSession& session, const QStringList& specs, const QString& mode)
{
    if (!mode.isEmpty() && mode != QLatin1String("primeira"))
        return fail(kName, QStringLiteral("--frases aceita apenas \"primeira\""), 2);
    std::map<Box, PhraseTree> trees;
    for (Box b : {Box::CE, Box::OD, Box::OS, Box::CO})
        trees[b] = readPhraseTree(dm, b);
    for (const QString& spec : specs) {
        static const QRegularExpression form(QStringLiteral("^(?:([A-Za-z]{2}):)?(\\d+)=(\\d+)$"));
        const QRegularExpressionMatch m = form.match(spec.trimmed());
        if (!m.hasMatch())
            return fail(kName,
                        QStringLiteral("--frase %1: use N=CÓDIGO ou CAIXA:N=CÓDIGO (CAIXA: CE, OD, OS ou CO)")
                            .arg(spec),
                        2);
        const int number = m.captured(2).toInt();
        const int code = m.captured(3).toInt();
        std::optional<Box> only;
        if (!m.captured(1).isEmpty() && !(only = boxOfKey(m.captured(1))))
            return fail(kName,
                        QStringLiteral("--frase %1: caixa desconhecida %2 (CE, OD, OS ou CO)")
                            .arg(spec, m.captured(1)),
                        2);
        bool found = false, used = false;
        for (auto& [box, tree] : trees) {
            for (int g = 0; g < tree.groups.size(); ++g)
                for (const Phrase& p : tree.groups[g]) {
                    if (p.codigo != code)
                        continue;
                    found = true;
                    if (g + 1 != number)
                        return fail(kName,
                                    QStringLiteral("--frase %1: a frase %2 é do campo %3, não do campo %4")
                                        .arg(spec)
                                        .arg(code)
                                        .arg(g + 1)
                                        .arg(number),
                                    2);
                    if ((only && *only != box) || !session.boxEnabled(box))
                        continue;
                    session.fillPlaceholder(box, number, p.texto);
                    used = true;
                }
        }
        if (!found)
            return fail(
                kName, QStringLiteral("--frase %1: não há frase padrão de código %2").arg(spec).arg(code), 2);
        if (!used)
            return fail(
                kName,
                QStringLiteral("--frase %1: nenhuma caixa deste laudo recebe a frase %2").arg(spec).arg(code),
                2);
    }
    if (mode.isEmpty())
        return 0;
    for (auto& [box, tree] : trees) {
        if (!session.boxEnabled(box))
            continue;
        for (const Placeholder& p : placeholders(session.text(box)))
            if (!p.filled && p.number >= 1 && p.number <= tree.groups.size() &&
                !tree.groups[p.number - 1].isEmpty())
                session.fillPlaceholder(box, p.number, tree.groups[p.number - 1].first().texto);
    }
    return 0;
}

/// The page of a report read back (--code) or composed now (--od/--os with its phrases),
/// refused when a box is left unfilled or does not fit.
int preparePage(Workstation& ws, const Args& args, const QStringList& phraseSpecs, const QString& action,
                ReportPageData& page, int& patientCode)
{
    ReportSession session;
    QString patientName;
    const ReportEnvironment env = [&] {
        TBMapOperation unused;
        return environmentFromSettings(ws.settings, ws.dm, unused);
    }();
    bool printMaps = env.printMaps;
    const QString maps = args.value(QStringLiteral("mapas"));
    if (maps == QLatin1String("sim") || maps == QLatin1String("nao") || maps == QLatin1String("não"))
        printMaps = maps == QLatin1String("sim");
    else if (!maps.isEmpty())
        return fail(kName, QStringLiteral("--mapas deve ser sim ou nao"), 2);
    if (args.has(QStringLiteral("code"))) {
        if (!phraseSpecs.isEmpty() || args.has(QStringLiteral("frases")))
            return fail(kName,
                        QStringLiteral("--frase e --frases valem para um laudo composto agora (--od/--os)"),
                        2);
        bool ok = false;
        const int code = args.value(QStringLiteral("code")).toInt(&ok);
        const QVariant patient =
            ok ? ws.dm.selectValue(QStringLiteral("SELECT CODPACIENTE FROM LAUDOS WHERE CODIGO = :Codigo"),
                                   {{QStringLiteral("Codigo"), code}}, QStringLiteral("CODPACIENTE"))
               : QVariant();
        if (patient.isNull())
            return fail(kName,
                        QStringLiteral("laudo não encontrado: %1").arg(args.value(QStringLiteral("code"))));
        patientCode = patient.toInt();
        const OpenedReport opened = openReport(ws.dm, ws.settings.reportsDir(), patientCode, code);
        if (!opened.ok)
            return fail(kName, QStringLiteral("laudo %1 não pôde ser lido").arg(code));
        session.startOpened(opened);
        const DatabaseReportContext context(ws.dm, patientCode, 0);
        session.setIdentity(context.patientBirthDate(), readDoctorCrm(ws.dm, opened.doctorCode));
        if (printMaps) {
            TBMapOperation exam;
            session.setEyes(measureStoredExams(ws.dm, exam, ws.settings.examsDir(), patientCode,
                                               opened.entry.medidaOD, opened.entry.medidaOS, env.params,
                                               opened.map));
        }
        patientName = context.patientName();
    } else {
        if (int s = composeInto(ws, args, session, patientName))
            return s;
        int od = 0, os = 0;
        examOption(args, QStringLiteral("od"), od);
        examOption(args, QStringLiteral("os"), os);
        patientOf(ws, od, os, patientCode);
        if (int s = fillPhrases(ws.dm, session, phraseSpecs, args.value(QStringLiteral("frases"))))
            return s;
        if (const QList<UnfilledBox> unfilled = session.unfilled(); !unfilled.isEmpty())
            return fail(kName, unfilledMessage(unfilled, action));
    }
    page = session.pageData(patientName, QDateTime::currentDateTime());
    loadClinic(page, ws.settings.rootDir(), ws.settings.clinicName(), ws.settings.clinicAddress(),
               ws.settings.clinicCityState(), ws.settings.clinicPhone());
    page.printMaps = printMaps;
    page.mapStep_D = env.mapStep_D;
    if (const QStringList overflow = overflowingBoxes(page); !overflow.isEmpty())
        return fail(kName, overflowMessage(overflow));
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

const QStringList kPageOptions = {QStringLiteral("code"), QStringLiteral("od"),     QStringLiteral("os"),
                                  QStringLiteral("map"),  QStringLiteral("frases"), QStringLiteral("mapas"),
                                  QStringLiteral("ini")};

/// "pdf" (to --out) and "print" (to --printer): the same page, prepared and checked alike.
int runPage(const QStringList& arguments, bool toPrinter)
{
    QStringList rest = arguments;
    QString error;
    const QStringList phrases = takePhraseOptions(rest, error);
    const Args args(rest);
    if (error.isEmpty())
        error = args.error();
    if (!error.isEmpty())
        return fail(kName, error, 2);
    const QString target = toPrinter ? QStringLiteral("printer") : QStringLiteral("out");
    const QStringList unknown = args.unknown(kPageOptions + QStringList{target});
    if (!unknown.isEmpty())
        return fail(kName, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);
    QString where = args.value(target);
    if (where.isEmpty())
        return fail(kName,
                    toPrinter ? QStringLiteral("--printer FILA é obrigatório")
                              : QStringLiteral("--out ARQUIVO.pdf (ou um diretório) é obrigatório"),
                    2);
    if (args.has(QStringLiteral("code")) ==
        (args.has(QStringLiteral("od")) || args.has(QStringLiteral("os"))))
        return fail(kName, QStringLiteral("use --code LAUDO ou --od EXAME --os EXAME"), 2);
    Workstation ws;
    if (int s = openWorkstation(args, ws))
        return s;
    try {
        ReportPageData page;
        int patient = 0;
        if (int s = preparePage(ws, args, phrases,
                                toPrinter ? QStringLiteral("imprimir o laudo")
                                          : QStringLiteral("gerar o PDF do laudo"),
                                page, patient))
            return s;
        if (toPrinter) {
            const PrintOutcome out =
                TfrmLauRelat(page).printTo(where, ws.settings.reportsDir() + u'/' + QString::number(patient));
            if (!out.printed)
                return fail(kName, out.message);
        } else {
            // A directory takes the file under the name the editor proposes (patient and date).
            if (QFileInfo(where).isDir())
                where = freshPath(where, page.suggestedFileName());
            if (!writeReportPdf(page, where, nullptr, &error))
                return fail(kName, QStringLiteral("não foi possível gravar %1: %2")
                                       .arg(QDir::toNativeSeparators(where), error));
            where = QDir::toNativeSeparators(where);
        }
        std::printf("%s\n", qPrintable(where));
    } catch (const fb::DbError& e) {
        return fail(kName, e.message());
    }
    return 0;
}

int runReport(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return fail(kName, QStringLiteral("uso: lumetra-cli report compose|pdf|print ..."), 2);
    const QString sub = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (sub == QLatin1String("compose"))
        return runCompose(rest);
    if (sub == QLatin1String("pdf") || sub == QLatin1String("print"))
        return runPage(rest, sub == QLatin1String("print"));
    return fail(kName, QStringLiteral("subcomando desconhecido: %1 (compose, pdf ou print)").arg(sub), 2);
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "report",
    "compose --od EXAME --os EXAME [--map axial|tangential] [--ini ARQUIVO]\n"
    "      os cinco textos compostos de um laudo novo (JSON; 0 para nenhum exame)\n"
    "  report pdf (--code LAUDO | --od EXAME --os EXAME [--map axial|tangential]\n"
    "      [--frase [CAIXA:]N=CÓDIGO ...] [--frases primeira]) [--mapas sim|nao] --out "
    "ARQUIVO.pdf|DIRETÓRIO\n"
    "      [--ini ARQUIVO]   um laudo gravado, ou composto agora com as frases dadas, em PDF;\n"
    "      recusa uma caixa com campo obrigatório sem preencher\n"
    "  report print (as mesmas opções de pdf, sem --out) --printer FILA\n"
    "      o laudo impresso na fila; fila ausente ou parada: salvo em PDF no diretório de laudos",
    lumetra::cli::runReport, true);
