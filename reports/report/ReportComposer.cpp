#include "report/ReportComposer.h"
#include "report/ReportProgression.h"

#include "ConvertError.h"
#include "DisplayFormat.h"
#include "ExamErrors.h"
#include "ExamKeratometry.h"
#include "FileDigests.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"

namespace lumetra::report {

namespace {

ComposedReport failed(const QString& text, const QString& caption)
{
    showMessage(text, caption, MsgButtons::Ok, MsgIcon::Error);
    ComposedReport r;
    r.error = text;
    return r;
}

} // namespace

QString indicesPhrase(const QString& phrase, const KeratoconusIndices& k)
{
    if (!phrase.contains(u'{'))
        return phrase;
    if (!k.valid)
        return QStringLiteral("Índices de ceratocone não calculados para este exame.");
    QString out = phrase;
    out.replace(QLatin1String("{K}"), reportNumber(k.centralK_D));
    out.replace(QLatin1String("{IS}"), display::number(k.IS_D, 2)); // signed: a minus, not parentheses
    out.replace(QLatin1String("{SRAX}"), QString::number(qRound(k.SRAX_deg)));
    out.replace(QLatin1String("{KISA}"), display::number(k.KISA_pct, 1));
    out.replace(QLatin1String("{CLASSE}"), keratoconusClassName(k.overall));
    return out;
}

bool measureExam(TBMapOperation& exam, const QString& filePrefix, const MapParameters& params, MapKind map,
                 EyeResult& result)
{
    if (!exam.CarregaExame(filePrefix))
        return false;
    MapParameters p = params;
    // On copies, before the map type rewrites the loaded power matrix.
    result.indices =
        examKeratoconusIndices(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), p);
    // The exam's keratometry and steepest point, the ones its map windows show; the
    // tangential paragraph keeps the tangential reading it names.
    const ExamKeratometry examK =
        examKeratometry(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), p);
    for (const QString& problem : examK.mapMessages)
        showMessage(problem, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
    if (map == MapKind::Tangential)
        result.k = mapKeratometry(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), p, 1);
    else if (examK.valid)
        result.k = examK.simK;
    else
        throw EMathError(examK.message);
    result.maximum = examK.maxCurvature_D;
    // The printed map: the report's map type, drawn from its power grid.
    TBFuncoesMapas maps(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), p.correctionFactor,
                        p.z0, p.coneType, p.ringCount);
    maps.DefineTipoMapa(map == MapKind::Tangential ? 1 : 0);
    const TGradePotencia& power = maps.gradePotencia();
    result.grid = mapdraw::PolarGrid::fromPowerGrid([&](int i, int k) { return power[i][k]; });
    result.mmPerUnit = p.correctionFactor;
    result.mapProblem =
        result.grid.range().empty ? QStringLiteral("o exame não tem dados de curvatura") : QString();
    return true;
}

std::array<EyeResult, 2> measureStoredExams(TDMPrincipal& dm, TBMapOperation& exam, const QString& examsDir,
                                            int patientCode, int rightExam, int leftExam,
                                            const MapParameters& params, MapKind map)
{
    std::array<EyeResult, 2> out;
    const int codes[2] = {rightExam, leftExam};
    for (int eye = 0; eye < 2; ++eye) {
        EyeResult& r = out[std::size_t(eye)];
        if (codes[eye] <= 0)
            continue;
        r.examCode = codes[eye];
        const ReportExam e = readExam(dm, codes[eye]);
        if (e.codigo == 0) {
            r.mapProblem = QStringLiteral("o exame foi excluído");
            continue;
        }
        r.caption = e.caption();
        r.date = e.data;
        try {
            if (!measureExam(exam, examFilePrefix(examsDir, patientCode, e.codigo), params, map, r))
                r.mapProblem = QStringLiteral("os arquivos do exame não puderam ser lidos");
        } catch (const EMathError& x) {
            r.mapProblem = QStringLiteral("não foi possível calcular o mapa (%1)").arg(x.text());
        } catch (const EConvertError& x) {
            r.mapProblem = QStringLiteral("os arquivos do exame estão danificados (%1)").arg(x.text());
        }
    }
    return out;
}

ComposedReport compose(ReportContext& context, const ComposeInputs& in, TBMapOperation& exam)
{
    if (in.right.kind == ExamChoice::Unset || in.left.kind == ExamChoice::Unset)
        return failed(
            QStringLiteral("Por favor, verifique se umas das caixas está vazia. Se não desejar um dos "
                           "olhos, escolha a opção \"Nenhum\"."),
            QStringLiteral("Informação"));

    ComposedReport out;
    out.map = in.map;
    QStringList changedNotes;
    const QList<ReportExam> exams = context.exams();
    const ExamChoice* choices[2] = {&in.right, &in.left};
    EyeResult* results[2] = {&out.right, &out.left};
    for (int eye = 0; eye < 2; ++eye) {
        const ExamChoice& choice = *choices[eye];
        EyeResult& result = *results[eye];
        if (choice.kind == ExamChoice::None) {
            result.caption = QStringLiteral("Nenhum");
            continue;
        }
        ReportExam found;
        for (const ReportExam& e : exams)
            if (e.codigo == choice.examCode)
                found = e;
        const QString name =
            found.codigo ? found.caption() : QStringLiteral("código %1").arg(choice.examCode);
        if (found.codigo == 0 || !context.selectExam(found.codigo))
            return failed(QStringLiteral("Não foi possivel selecionar o exame %1.").arg(name),
                          QStringLiteral("Erro"));
        const QString eyeName = eye == 0 ? QStringLiteral("OD") : QStringLiteral("OS");
        if (found.olho != eyeName)
            return failed(QStringLiteral("O exame %1 não é do olho %2.").arg(name, eyeName),
                          QStringLiteral("Erro"));

        try {
            const QString prefix = examFilePrefix(in.examsDir, context.patientCode(), found.codigo);
            const FileCheck check = context.checkExamFiles(found.codigo, prefix);
            if (check.changed()) {
                showMessage(check.message, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
                changedNotes << check.message;
            } else if (!check.message.isEmpty()) {
                out.notes << check.message;
            }
            MapParameters p = in.params;
            // The exam is measured with the ring count and cone it was taken with, whatever the
            // workstation's settings say now.
            if (found.numAneis == 16 || found.numAneis == 32)
                p.ringCount = found.numAneis;
            if (const int cone = found.tipoCone.toInt(); cone >= 1 && cone <= 4)
                p.coneType = found.tipoCone;
            if (!measureExam(exam, prefix, p, in.map, result))
                return failed(
                    QStringLiteral("Não foi possível processar o mapa selecionado (exame %1). ERROMAP03")
                        .arg(name),
                    QStringLiteral("Informação"));
        } catch (const EMathError& e) {
            return failed(QStringLiteral("Não foi possível calcular a ceratometria do exame %1: %2")
                              .arg(name, e.text()),
                          QStringLiteral("Erro"));
        } catch (const EConvertError& e) {
            return failed(
                QStringLiteral("Não foi possível processar o mapa selecionado (exame %1): %2. ERROMAP03")
                    .arg(name, e.text()),
                QStringLiteral("Informação"));
        }
        result.date = found.data;
        result.examCode = found.codigo;
        result.caption = found.caption();
        result.progression = progressionVerdictFor(context.patientCode(), eyeName, found.codigo);
    }

    const bool right = out.right.examCode != -1;
    const bool left = out.left.examCode != -1;
    out.boxes[int(Box::CE)] = conditionsTemplate();
    if (right)
        out.boxes[int(Box::OD)] = eyeTemplate(out.right.k, out.right.maximum, in.map);
    if (left)
        out.boxes[int(Box::OS)] = eyeTemplate(out.left.k, out.left.maximum, in.map);
    out.boxes[int(Box::CO)] = conclusionTemplate(right, left);
    if (!changedNotes.isEmpty())
        out.boxes[int(Box::CM)] = changedNotes.join(u'\n');
    out.ok = true;
    return out;
}

} // namespace lumetra::report
