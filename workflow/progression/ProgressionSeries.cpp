#include "ProgressionSeries.h"

#include "FileDigests.h"
#include "IniFile.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"
#include "UfrmDataModule.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>
#include <limits>

namespace lumetra {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QString number(double v, int decimals)
{
    // The C locale, as every number the system writes for a file or a sentence of its own.
    return QLocale::c().toString(v, 'f', decimals);
}

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("sem data");
}

} // namespace

QString progressionIndexName(ProgressionIndex i)
{
    switch (i) {
    case ProgressionIndex::Kmax:
        return QStringLiteral("Kmax");
    case ProgressionIndex::K1:
        return QStringLiteral("K1");
    case ProgressionIndex::K2:
        return QStringLiteral("K2");
    case ProgressionIndex::Km:
        return QStringLiteral("Km");
    case ProgressionIndex::CentralK:
        return QStringLiteral("K central");
    case ProgressionIndex::IS:
        return QStringLiteral("I-S");
    case ProgressionIndex::KISA:
        return QStringLiteral("KISA%");
    }
    return {};
}

QString progressionIndexUnit(ProgressionIndex i)
{
    return i == ProgressionIndex::KISA ? QStringLiteral("%") : QStringLiteral("D");
}

QString progressionIndexKey(ProgressionIndex i)
{
    switch (i) {
    case ProgressionIndex::Kmax:
        return QStringLiteral("KMAX");
    case ProgressionIndex::K1:
        return QStringLiteral("K1");
    case ProgressionIndex::K2:
        return QStringLiteral("K2");
    case ProgressionIndex::Km:
        return QStringLiteral("KM");
    case ProgressionIndex::CentralK:
        return QStringLiteral("KCENTRAL");
    case ProgressionIndex::IS:
        return QStringLiteral("IS");
    case ProgressionIndex::KISA:
        return QStringLiteral("KISA");
    }
    return {};
}

RepeatabilityLimits RepeatabilityLimits::referenceInstrument()
{
    // 2.77 Sw of the reference instrument's repeatability study (bench_repeatability, README) on
    // its keratoconic eyes, the patients this window follows, rounded up to the next 0.05 D so
    // that a limit is never tighter than what the study measured. KISA% multiplies four indices
    // and does not repeat on a cone (its limit there is tens of thousands): it is shown, never
    // judged.
    RepeatabilityLimits r;
    r.limit = {1.5, 0.7, 4.8, 2.35, 2.55, 0.75, 81650.0};
    return r;
}

RepeatabilityLimits RepeatabilityLimits::fromSettings(const QString& iniPath, QStringList* problems)
{
    RepeatabilityLimits r = referenceInstrument();
    const IniFile ini(iniPath);
    if (!ini.exists())
        return r;
    for (int k = 0; k < kProgressionIndexCount; ++k) {
        const auto index = ProgressionIndex(k);
        const QString text =
            ini.readString(QStringLiteral("REPETIBILIDADE"), progressionIndexKey(index)).trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double v =
            QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        if (!ok || !std::isfinite(v) || v <= 0 || v > 1000) {
            if (problems)
                problems->append(
                    QStringLiteral("REPETIBILIDADE -> %1 = \"%2\" não é um limite válido (um número "
                                   "positivo); usado %3")
                        .arg(progressionIndexKey(index), text, number(r.limit[size_t(k)], 2)));
            continue;
        }
        r.limit[size_t(k)] = v;
    }
    return r;
}

ProgressionExam measureProgressionExam(const ExamSeriesRow& row, const QString& prefix, MapParameters params,
                                       double confidenceThreshold_pct)
{
    ProgressionExam e;
    e.row = row;
    e.value.fill(kNaN);
    e.fromBaseline.fill(kNaN);
    e.fromPrevious.fill(kNaN);
    // An exam is measured with the ring count and cone it was taken with.
    if (row.ringCount == 16 || row.ringCount == 32)
        params.ringCount = row.ringCount;
    if (!row.coneType.isEmpty())
        params.coneType = row.coneType;

    TBMapOperation exam;
    if (!exam.CarregaExame(prefix)) {
        e.exclusion =
            QStringLiteral("os arquivos do exame não puderam ser lidos (%1d.txt, m.txt, a.txt)").arg(prefix);
        return e;
    }
    const KeratoconusIndices k =
        examKeratoconusIndices(exam.refMatrizD(), exam.refMatrizM(), exam.refAneisPorMeridiano(), params);
    if (!k.valid) {
        e.exclusion = QStringLiteral("índices não calculados: %1").arg(k.message);
        return e;
    }
    e.measured = true;
    e.value[size_t(ProgressionIndex::Kmax)] = k.steepestPower_D;
    e.value[size_t(ProgressionIndex::K1)] = k.K1_D;
    e.value[size_t(ProgressionIndex::K2)] = k.K2_D;
    e.value[size_t(ProgressionIndex::Km)] = 0.5 * (k.K1_D + k.K2_D);
    e.value[size_t(ProgressionIndex::CentralK)] = k.centralK_D;
    e.value[size_t(ProgressionIndex::IS)] = k.IS_D;
    e.value[size_t(ProgressionIndex::KISA)] = k.KISA_pct;
    if (row.confidence < confidenceThreshold_pct) {
        e.exclusion = QStringLiteral("índice de confiança %1 abaixo do mínimo de %2 (INDICECONF)")
                          .arg(number(row.confidence, 0), number(confidenceThreshold_pct, 0));
        return e;
    }
    e.included = true;
    return e;
}

ProgressionSeries judgeProgression(QList<ProgressionExam> exams, const RepeatabilityLimits& limits)
{
    ProgressionSeries s;
    s.limits = limits;
    s.threshold_D = std::max(limits[ProgressionIndex::Kmax], kKmaxProgressionFloor_D);
    int previous = -1;
    for (int i = 0; i < exams.size(); ++i) {
        ProgressionExam& e = exams[i];
        e.fromBaseline.fill(kNaN);
        e.fromPrevious.fill(kNaN);
        e.progressed = false;
        if (!e.included)
            continue;
        if (s.baseline < 0) {
            s.baseline = i;
            previous = i;
            continue;
        }
        for (int k = 0; k < kProgressionIndexCount; ++k) {
            e.fromBaseline[size_t(k)] = e.value[size_t(k)] - exams[s.baseline].value[size_t(k)];
            e.fromPrevious[size_t(k)] = e.value[size_t(k)] - exams[previous].value[size_t(k)];
        }
        e.progressed = e.fromBaseline[size_t(ProgressionIndex::Kmax)] > s.threshold_D;
        previous = i;
    }
    s.exams = std::move(exams);

    const double limit = limits[ProgressionIndex::Kmax];
    if (s.baseline < 0) {
        s.verdict = s.exams.isEmpty()
                        ? QStringLiteral("Nenhum exame deste olho.")
                        : QStringLiteral("Nenhum exame deste olho pode servir de base (veja os motivos "
                                         "dos exames em cinza).");
        return s;
    }
    if (previous == s.baseline) {
        s.verdict =
            QStringLiteral("Só um exame conta (%1): é preciso ao menos mais um exame deste olho para avaliar "
                           "a progressão.")
                .arg(dateText(s.exams[s.baseline].row.date));
        return s;
    }
    const ProgressionExam& last = s.exams[previous];
    s.kmaxRise_D = last.fromBaseline[size_t(ProgressionIndex::Kmax)];
    s.progression = last.progressed;
    const QString since = dateText(s.exams[s.baseline].row.date);
    if (s.progression)
        s.verdict = QStringLiteral("Aumento de Kmax de %1 D desde %2 (acima da repetibilidade de %3 D)")
                        .arg(number(s.kmaxRise_D, 1), since, number(limit, 1));
    else
        s.verdict =
            QStringLiteral("Sem progressão de Kmax desde %1: variação de %2%3 D, dentro do limite de %4 D "
                           "(repetibilidade de %5 D; progressão acima de %6 D)")
                .arg(since, s.kmaxRise_D >= 0.05 ? QStringLiteral("+") : QString(),
                     number(std::abs(s.kmaxRise_D) < 0.05 ? 0.0 : s.kmaxRise_D, 1), number(s.threshold_D, 1),
                     number(limit, 1), number(s.threshold_D, 1));
    return s;
}

ProgressionSeries loadProgression(TDMPrincipal& dm, int patientCode, const QString& eye,
                                  const QString& examsDir, const MapParameters& params,
                                  double confidenceThreshold_pct, const RepeatabilityLimits& limits,
                                  int upToExamCode)
{
    QList<ProgressionExam> exams;
    for (const ExamSeriesRow& row : examsOfEye(dm, patientCode, eye)) {
        // The orthokeratology captures follow a lens, not the cornea's course.
        if (row.type != QLatin1String("O")) {
            const QString prefix = examFilePrefix(examsDir, patientCode, row.code);
            ProgressionExam e = measureProgressionExam(row, prefix, params, confidenceThreshold_pct);
            // A file changed since its exam was saved cannot vouch for a change of the cornea.
            if (const FileCheck check = checkExamFiles(dm, row.code, prefix); check.changed()) {
                e.included = false;
                e.exclusion = check.message;
            }
            exams.append(e);
        }
        if (upToExamCode > 0 && row.code == upToExamCode)
            break;
    }
    ProgressionSeries s = judgeProgression(std::move(exams), limits);
    s.patientCode = patientCode;
    s.eye = eye;
    return s;
}

QJsonObject progressionJson(const ProgressionSeries& s)
{
    const auto value = [](double v) {
        return std::isfinite(v) ? QJsonValue(std::round(v * 100.0) / 100.0) : QJsonValue();
    };
    QJsonArray exams;
    for (int i = 0; i < s.exams.size(); ++i) {
        const ProgressionExam& e = s.exams[i];
        QJsonObject values, base, prev;
        for (int k = 0; k < kProgressionIndexCount; ++k) {
            const QString key = progressionIndexKey(ProgressionIndex(k));
            values.insert(key, value(e.value[size_t(k)]));
            base.insert(key, value(e.fromBaseline[size_t(k)]));
            prev.insert(key, value(e.fromPrevious[size_t(k)]));
        }
        exams.append(QJsonObject{{QStringLiteral("code"), e.row.code},
                                 {QStringLiteral("date"), e.row.date.toString(Qt::ISODate)},
                                 {QStringLiteral("time"), e.row.time.toString(QStringLiteral("HH:mm:ss"))},
                                 {QStringLiteral("confidence"), e.row.confidence},
                                 {QStringLiteral("included"), e.included},
                                 {QStringLiteral("baseline"), i == s.baseline},
                                 {QStringLiteral("exclusion"), e.exclusion},
                                 {QStringLiteral("progressed"), e.progressed},
                                 {QStringLiteral("values"), values},
                                 {QStringLiteral("fromBaseline"), base},
                                 {QStringLiteral("fromPrevious"), prev}});
    }
    QJsonObject limits;
    for (int k = 0; k < kProgressionIndexCount; ++k)
        limits.insert(progressionIndexKey(ProgressionIndex(k)), s.limits.limit[size_t(k)]);
    return QJsonObject{{QStringLiteral("patient"), s.patientCode},
                       {QStringLiteral("eye"), s.eye},
                       {QStringLiteral("repeatability"), limits},
                       {QStringLiteral("threshold"), s.threshold_D},
                       {QStringLiteral("progression"), s.progression},
                       {QStringLiteral("kmaxRise"), value(s.baseline >= 0 ? s.kmaxRise_D : kNaN)},
                       {QStringLiteral("verdict"), s.verdict},
                       {QStringLiteral("note"), ProgressionSeries::decisionAidNote()},
                       {QStringLiteral("exams"), exams}};
}

QByteArray progressionCsv(const ProgressionSeries& s)
{
    const auto cell = [](double v) { return std::isfinite(v) ? number(v, 2) : QString(); };
    QStringList header{QStringLiteral("data"), QStringLiteral("hora"), QStringLiteral("exame"),
                       QStringLiteral("confianca (%)"), QStringLiteral("situacao")};
    for (int k = 0; k < kProgressionIndexCount; ++k) {
        const auto i = ProgressionIndex(k);
        const QString n = progressionIndexName(i), u = progressionIndexUnit(i);
        header << QStringLiteral("%1 (%2)").arg(n, u) << QStringLiteral("%1 desde a base (%2)").arg(n, u)
               << QStringLiteral("%1 desde o anterior (%2)").arg(n, u);
    }
    QStringList lines{header.join(QLatin1Char(','))};
    for (int r = 0; r < s.exams.size(); ++r) {
        const ProgressionExam& e = s.exams[r];
        QString state = r == s.baseline ? QStringLiteral("base")
                        : !e.included   ? QStringLiteral("fora: ") + e.exclusion
                        : e.progressed  ? QStringLiteral("progressao")
                                        : QStringLiteral("estavel");
        state.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QStringList row{e.row.date.toString(Qt::ISODate), e.row.time.toString(QStringLiteral("HH:mm:ss")),
                        QString::number(e.row.code), number(e.row.confidence, 1),
                        QLatin1Char('"') + state + QLatin1Char('"')};
        for (int k = 0; k < kProgressionIndexCount; ++k)
            row << cell(e.value[size_t(k)]) << cell(e.fromBaseline[size_t(k)])
                << cell(e.fromPrevious[size_t(k)]);
        lines << row.join(QLatin1Char(','));
    }
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace lumetra
