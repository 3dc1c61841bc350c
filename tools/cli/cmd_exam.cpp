// lumetra-cli exam: a new exam of a patient through the wizard's own session and steps, with the
// workstation's capture and processing modules run headless (the reference capture module
// renders the model eye given), the map window skipped, and the save as the wizard makes it.
#include "Command.h"
#include "ProgramIdentity.h"
#include "WorkstationDatabase.h"

#include "FbClient.h"
#include "Globals.h"
#include "newexam/NewExamWork.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumetra::cli {

namespace {

int runExam(const QStringList& arguments)
{
    const Args args(arguments, {QStringLiteral("orto")});
    const QStringList known = {QStringLiteral("patient"), QStringLiteral("doctor"), QStringLiteral("model"),
                               QStringLiteral("eyes"),    QStringLiteral("orto"),   QStringLiteral("ini")};
    if (!args.error().isEmpty())
        return fail("exam", args.error(), 2);
    if (!args.unknown(known).isEmpty() || !args.positional().isEmpty())
        return fail("exam",
                    QStringLiteral("opção desconhecida: %1")
                        .arg((args.unknown(known) + args.positional()).join(u' ')),
                    2);
    bool okPatient = false, okDoctor = false;
    const int patientCode = args.value(QStringLiteral("patient")).toInt(&okPatient);
    const int doctorCode = args.value(QStringLiteral("doctor")).toInt(&okDoctor);
    const QString model = args.value(QStringLiteral("model"));
    for (const char* option : {"patient", "doctor"}) {
        const QString value = args.value(QLatin1String(option));
        if (args.has(QLatin1String(option)) && !(option[0] == 'p' ? okPatient : okDoctor))
            return fail("exam",
                        QStringLiteral("--%1 deve ser um código (número inteiro), não \"%2\"")
                            .arg(QLatin1String(option), value),
                        2);
    }
    if (!okPatient || !okDoctor || model.isEmpty())
        return fail("exam", QStringLiteral("--patient, --doctor e --model são obrigatórios"), 2);
    if (!QFileInfo(model).isFile())
        return fail("exam", QStringLiteral("arquivo do olho modelo não encontrado: %1").arg(model));
    QList<ExamEye> eyes;
    for (const QString& e :
         args.value(QStringLiteral("eyes"), QStringLiteral("OD,OS")).split(u',', Qt::SkipEmptyParts)) {
        const QString code = e.trimmed().toUpper();
        if (code == QLatin1String("OD"))
            eyes.append(ExamEye::Right);
        else if (code == QLatin1String("OS"))
            eyes.append(ExamEye::Left);
        else
            return fail("exam", QStringLiteral("--eyes aceita OD, OS ou OD,OS"), 2);
    }
    const bool orto = args.has(QStringLiteral("orto"));

    RecordingMessageService recorded;
    ScopedMessageService scope(&recorded);
    const auto lastMessage = [&](const QString& fallback) {
        return recorded.shown.isEmpty() ? fallback : recorded.shown.last().text;
    };
    try {
        TBIniSettings settings;
        TDMPrincipal dm;
        if (!openWorkstationDatabase(args, settings, dm))
            return fail("exam", lastMessage(QStringLiteral("não foi possível abrir o banco de dados")));
        // The instrument's fixed values, as the program sets them at start-up.
        setProgramIdentity();
        PublishSettings(settings);
        // The capture module reads the model eye its settings name; a tool names its own.
        qputenv("LUMETRA_OLHO_MODELO", QFileInfo(model).absoluteFilePath().toLocal8Bit());

        const NewExamPatient patient = NewExamPatient::load(dm, patientCode);
        if (patient.codigo == 0)
            return fail("exam", QStringLiteral("paciente %1 não encontrado").arg(patientCode));
        const QString doctorName =
            dm.selectValue(QStringLiteral("SELECT NOME FROM MEDICOS WHERE CODIGO = :Codigo"),
                           {{QStringLiteral("Codigo"), doctorCode}}, QStringLiteral("NOME"))
                .toString();
        SystemExamClock clock;
        NewExamSession session(orto);
        NewExamWork work(dm, patient, orto, clock);
        if (!doctorName.isEmpty()) {
            session.setDoctorChosen(true);
            work.setDoctor(doctorCode, doctorName);
        }
        const auto examJson = [](const SavedExam& s) {
            QJsonArray files;
            for (const QString& f : s.files)
                files.append(f);
            return QJsonObject{{QStringLiteral("code"), s.code}, {QStringLiteral("eye"), s.eye},
                               {QStringLiteral("type"), s.type}, {QStringLiteral("prefix"), s.prefix},
                               {QStringLiteral("files"), files}, {QStringLiteral("images"), s.images}};
        };
        // Each eye is its own save: a failure after one eye was stored still says which
        // exams are stored, on standard output as on success, with the reason.
        const auto failEye = [&](const QString& text) {
            QJsonArray stored;
            for (const SavedExam& s : work.storedExams())
                stored.append(examJson(s));
            printJson(QJsonObject{{QStringLiteral("ok"), false},
                                  {QStringLiteral("error"), text},
                                  {QStringLiteral("busy"), work.lastFailure().busy},
                                  {QStringLiteral("exams"), stored}});
            return fail("exam", text);
        };
        QJsonArray exams;
        int total = 0;
        for (const ExamEye eye : eyes) {
            while (session.step(eye) < NewExamSession::kFinished) {
                const StepRefusal refusal = session.begin(eye);
                if (refusal == StepRefusal::NoDoctor)
                    return fail("exam", QStringLiteral("Selecione um médico responsável pelo exame."));
                const int step = session.step(eye);
                bool ok = false;
                switch (step) {
                case 1:
                    ok = work.capture(eye);
                    if (!ok)
                        return failEye(lastMessage(QStringLiteral("a captura não produziu imagem")));
                    break;
                case 2:
                    ok = work.detect(eye);
                    break;
                case 3:
                    ok = true; // no map window headless
                    break;
                default:
                    ok = work.save(eye, QString(), QString());
                    break;
                }
                if (!ok)
                    return failEye(lastMessage(QStringLiteral("a etapa %1 falhou").arg(step)));
                session.finish(eye, true);
            }
            for (const SavedExam& s : work.lastSave().exams)
                exams.append(examJson(s));
            total = work.lastSave().total;
        }
        printJson(QJsonObject{{QStringLiteral("ok"), true},
                              {QStringLiteral("exams"), exams},
                              {QStringLiteral("total"), total}});
        return 0;
    } catch (const std::exception& e) {
        return fail("exam", QString::fromUtf8(e.what()));
    }
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND(
    "exam",
    "--patient CODIGO --doctor CODIGO --model OLHO.ini [--eyes OD,OS] [--orto] [--ini ARQUIVO]\n"
    "      exame novo pelo assistente, com os módulos de captura e processamento sem janela",
    lumetra::cli::runExam, true);
