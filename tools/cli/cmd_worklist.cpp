// lumetra-cli worklist: the day's entries of the clinic's modality worklist for this
// workstation, as the patient picker's "Lista de trabalho" lists them, and the choice of one
// entry (--pick): its patient found by the worklist's Patient ID, or registered (--register)
// through the registration form's own checks.
#include "Command.h"
#include "WorkstationDatabase.h"

#include "MessageService.h"
#include "UBIniSettings.h"
#include "browser/WorklistPick.h"
#include "registration/UfrmCadastroPacientes.h"
#include "worklist/Worklist.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace lumetra::cli {

namespace {

/// The registration form without its window: the same model and checks.
class HeadlessLinks : public BrowserLinks
{
public:
    explicit HeadlessLinks(TDMPrincipal& dm) : m_dm(dm) {}
    int openPatientForm(const PatientFormRequest& request, QWidget*) override
    {
        PatientFormModel patient(m_dm);
        patient.prepareAdd(request.name);
        fillPatientValues(patient, request.values);
        const std::optional<SavedPatient> saved = patient.save();
        return saved ? saved->codigo : 0;
    }

private:
    TDMPrincipal& m_dm;
};

int pick(const char* name, const Args& args, const WorklistResult& result)
{
    const QString id = args.value(QStringLiteral("pick"));
    const auto entry = std::find_if(result.entries.begin(), result.entries.end(),
                                    [&](const WorklistEntry& e) { return e.patientId == id; });
    if (entry == result.entries.end())
        return fail(name, QStringLiteral("a identificação %1 não está na lista de trabalho do dia").arg(id));
    TBIniSettings settings;
    TDMPrincipal dm;
    if (!openWorkstationDatabase(args, settings, dm))
        return 1;
    // Registering is asked in the picker; here it is --register.
    RecordingMessageService recorder;
    recorder.defaultAnswer = args.has(QStringLiteral("register")) ? MsgAnswer::Yes : MsgAnswer::No;
    HeadlessLinks links(dm);
    PickerResult r;
    {
        ScopedMessageService scope(&recorder);
        r = pickWorklistEntry(dm, links, *entry, QString(), nullptr);
    }
    if (r.kind == PickerResult::None)
        return fail(name, recorder.shown.isEmpty()
                              ? QStringLiteral("o paciente não foi cadastrado")
                              : recorder.shown.last().text.section(u'\n', 0, 0) +
                                    (args.has(QStringLiteral("register"))
                                         ? QString()
                                         : QStringLiteral(" (use --register para cadastrá-lo)")));
    const ExamStudy study = links.takeWorklistStudy(r.patientCode);
    printJson(QJsonObject{{QStringLiteral("patientCode"), r.patientCode},
                          {QStringLiteral("registered"), r.kind == PickerResult::Added},
                          {QStringLiteral("studyUid"), study.studyUid},
                          {QStringLiteral("accession"), study.accession},
                          {QStringLiteral("procedure"), study.procedure}});
    return 0;
}

int runWorklist(const QStringList& arguments)
{
    const char* name = "worklist";
    const Args args(arguments, {QStringLiteral("register")});
    if (!args.error().isEmpty())
        return fail(name, args.error(), 2);
    if (const QStringList unknown = args.unknown({QStringLiteral("date"), QStringLiteral("ini"),
                                                  QStringLiteral("pick"), QStringLiteral("register")});
        !unknown.isEmpty())
        return fail(name, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);
    QDate date = QDate::currentDate();
    if (args.has(QStringLiteral("date"))) {
        date = QDate::fromString(args.value(QStringLiteral("date")), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            return fail(name, QStringLiteral("--date deve ser uma data AAAAMMDD"), 2);
    }
    const QString ini = QFileInfo(iniPath(args)).absoluteFilePath();
    if (!QFileInfo::exists(ini))
        return fail(name, QStringLiteral("arquivo de configurações não encontrado: %1").arg(ini));
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    const WorklistResult result = queryWorklist(worklistQueryFromSettings(settings, date));
    if (!result.ok)
        return fail(name, result.message);
    if (args.has(QStringLiteral("pick"))) {
        try {
            return pick(name, args, result);
        } catch (const fb::DbError& e) {
            return fail(name, e.message());
        }
    }
    QJsonArray entries;
    for (const WorklistEntry& e : result.entries)
        entries.append(e.toJson());
    const QByteArray text = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // An empty list is an answer, not a failure; it is said on standard error.
    if (result.entries.isEmpty())
        std::fprintf(stderr, "lumetra-cli worklist: %s\n", result.message.toUtf8().constData());
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND("worklist",
                    "[--date AAAAMMDD] [--pick IDENTIFICAÇÃO [--register]] [--ini ARQUIVO]\n"
                    "      exames agendados na lista de trabalho para esta estação (padrão: hoje), em JSON;\n"
                    "      --pick: o paciente do agendamento, pela identificação da lista de trabalho\n"
                    "      (--register: cadastra-o com os dados da lista, pelas regras do cadastro)",
                    lumetra::cli::runWorklist, false);
