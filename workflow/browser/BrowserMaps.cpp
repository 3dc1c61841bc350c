#include "browser/BrowserMaps.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

const QString kOD = QStringLiteral("Olho Direito");
const QString kOS = QStringLiteral("Olho Esquerdo");

bool hasTypeLetter(const QString& fileName)
{
    return fileName.contains(QLatin1String("Diferencial")) || fileName.contains(QLatin1String("MultiOrto"));
}

QString code4(int code)
{
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

QString minimumProblem(const QString& fileName, int r, int l)
{
    if (fileName.contains(QLatin1String("Duplo")))
        return (r >= 1 && l >= 1) ? QString() : numeroInsuficiente(1, true);
    if (fileName.contains(QLatin1String("Diferencial")))
        return (r >= 2 || l >= 2) ? QString() : numeroInsuficiente(2, false);
    if (fileName.contains(QLatin1String("Multi")))
        return (r >= 3 || l >= 3) ? QString() : numeroInsuficiente(3, false);
    return {};
}

} // namespace

QString numeroInsuficiente(int needed, bool eachEye)
{
    const QString need =
        eachEye
            ? QStringLiteral("este mapa precisa de pelo menos %1 exame de cada olho (OD e OS) na lista.")
                  .arg(needed)
            : QStringLiteral("este mapa precisa de pelo menos %1 exames do mesmo olho na lista.").arg(needed);
    return kMsgNumeroInsuficiente + QStringLiteral(": ") + need;
}

MapEntry singleMapEntry(const QString& fileName, const QString& examType, bool examplesMode)
{
    if (fileName.contains(QLatin1String("LC")))
        return MapEntry::ProcessaLente;
    if (fileName.contains(QLatin1String("Aberrometria")))
        return MapEntry::ProcessaAberrometria;
    if (!examplesMode && examType == QLatin1String("O") &&
        (fileName.contains(QLatin1String("Axial")) || fileName.contains(QLatin1String("Tangencial"))))
        return MapEntry::ProcessaMapaOrto;
    return MapEntry::ProcessaMapa;
}

bool validRingCount(int rings)
{
    return rings == 16 || rings == 32;
}

bool validConeType(const QString& cone)
{
    const QString c = cone.trimmed();
    return c == QLatin1String("1") || c == QLatin1String("2") || c == QLatin1String("3") ||
           c == QLatin1String("4");
}

QStringList singleMapLines(const ExamLinesInput& in)
{
    // std::llrint rounds a half to the even neighbour in the default rounding mode.
    const long long conf = std::isfinite(in.indConf) ? std::llrint(in.indConf) : 0;
    return {in.patientName,
            code4(in.patientCode),
            in.rg,
            in.eye == QLatin1String("OD") ? kOD : kOS,
            in.date.toString(QStringLiteral("dd/MM/yyyy")),
            in.time.toString(QStringLiteral("HH:mm:ss")),
            in.doctorName,
            code4(in.examCode),
            QString::number(conf)};
}

QStringList comparisonLines(const ExamLinesInput& in)
{
    return {in.patientName,
            QString::number(in.patientCode),
            in.rg,
            in.eye == QLatin1String("OD") ? kOD : kOS,
            in.date.toString(QStringLiteral("dd/MM/yyyy")),
            in.time.toString(QStringLiteral("HH:mm:ss")),
            in.doctorName,
            QString::number(in.indConf, 'g', 15)};
}

QString entryForCaption(const QString& caption)
{
    return (caption.startsWith(QLatin1String("OD")) ? kOD : kOS) + caption.mid(2);
}

QString captionForEntry(const QString& entry)
{
    const QString od = kOD + QStringLiteral(" - ");
    const QString os = kOS + QStringLiteral(" - ");
    if (entry.startsWith(od))
        return QStringLiteral("OD - ") + entry.mid(od.size());
    if (entry.startsWith(os))
        return QStringLiteral("OS - ") + entry.mid(os.size());
    return {};
}

ComparisonOffer offerComparison(const QString& fileName, const QList<ListedExam>& exams)
{
    ComparisonOffer o;
    const bool multiMapas = fileName.contains(QLatin1String("MultiMapas"));
    const bool duplo = fileName.contains(QLatin1String("Duplo"));
    const bool diferencial = fileName.contains(QLatin1String("Diferencial"));
    const bool multiOrto = fileName.contains(QLatin1String("MultiOrto"));
    for (const ListedExam& e : exams) {
        QString entry;
        if (multiMapas || (duplo && e.type != QLatin1String("O"))) {
            entry = entryForCaption(e.caption);
        } else if (!diferencial && !multiOrto) {
            if (e.type != QLatin1String("O") && e.type != QLatin1String("T"))
                o.invalidType = true;
        } else if (e.type == QLatin1String("O")) {
            entry = QStringLiteral("O") + entryForCaption(e.caption);
        } else if (diferencial) {
            entry = QStringLiteral("T") + entryForCaption(e.caption);
        }
        if (entry.isEmpty())
            continue;
        o.entries << entry;
        if (e.caption.startsWith(QLatin1String("OD")))
            ++o.right;
        else
            ++o.left;
    }
    if (o.invalidType)
        o.problem = kMsgTipoIncorreto;
    else
        o.problem = minimumProblem(fileName, o.right, o.left);
    return o;
}

int resumoSize(int picked)
{
    return kResumoValuesPerExam * std::max(picked, 4);
}

const QList<ExampleRow>& exampleRows()
{
    static const QList<ExampleRow> rows = [] {
        auto six = [](const QString& base) {
            QStringList items;
            for (int n = 1; n <= 4; ++n)
                items << QStringLiteral("OD - %1%2").arg(base).arg(n, 2, 10, QLatin1Char('0'));
            for (int n = 5; n <= 6; ++n)
                items << QStringLiteral("OS - %1%2").arg(base).arg(n, 2, 10, QLatin1Char('0'));
            return items;
        };
        QStringList orto;
        for (int n = 1; n <= 4; ++n)
            orto << QStringLiteral("Orto%1").arg(n, 2, 10, QLatin1Char('0'));
        return QList<ExampleRow>{
            {QStringLiteral("Ceratocone - Central"), six(QStringLiteral("Central")), 1},
            {QStringLiteral("Ceratocone - Periférico"), six(QStringLiteral("Periférico")), 1},
            {QStringLiteral("Astigmatismo - Regular"), six(QStringLiteral("Regular")), 1},
            {QStringLiteral("Astigmatismo - Iregular"), six(QStringLiteral("Irregular")), 1},
            {QStringLiteral("Normal"), six(QStringLiteral("Normal")), 1},
            {QStringLiteral("Ortoceratologia"), orto, 3},
        };
    }();
    return rows;
}

QString exampleName(const QString& caption)
{
    return caption.contains(QLatin1String("Orto")) ? caption : caption.mid(5);
}

QStringList exampleSingleMapLines(const QString& caption)
{
    return {exampleName(caption),           QStringLiteral("00001"),
            QStringLiteral("xx.xxx.xxx-x"), caption.startsWith(QLatin1String("OD")) ? kOD : kOS,
            QStringLiteral("01/01/01"),     QStringLiteral("00:00:00"),
            QStringLiteral("Médico Teste"), QStringLiteral("9999"),
            QStringLiteral("100")};
}

QStringList exampleComparisonLines(const QString& caption, const QString& pickedEntry)
{
    // The date part of "... dd/MM/yyyy 00:00:00" with its leading space.
    const int start = std::max<int>(0, int(pickedEntry.size()) - 20);
    return {QStringLiteral("Exemplo"),    QStringLiteral("00"),
            QStringLiteral("00"),         caption.startsWith(QLatin1String("OD")) ? kOD : kOS,
            pickedEntry.mid(start, 11),   QStringLiteral("00:00:00"),
            QStringLiteral("Dr. Orvane"), QStringLiteral("100")};
}

ExampleOffer offerExamples(const QString& fileName, const QStringList& captions, const QString& dateFormat)
{
    ExampleOffer o;
    const bool letter = hasTypeLetter(fileName);
    // A fixed date, not "10/01/01" read through the regional format (which could make it 1901).
    QDate d(2001, 1, 10);
    for (const QString& c : captions) {
        QString entry = (c.startsWith(QLatin1String("OD")) ? kOD : kOS) + QStringLiteral(" - ") +
                        d.toString(dateFormat) + QStringLiteral(" 00:00:00");
        if (letter)
            entry.prepend(c.contains(QLatin1String("Orto")) ? QLatin1Char('O') : QLatin1Char('T'));
        o.entries << entry;
        d = d.addDays(2);
    }
    if (fileName == QLatin1String("MultiOrto.so") || fileName == QLatin1String("MultiOrto.dll") ||
        fileName.endsWith(QLatin1String("/MultiOrto.so"))) {
        if (!(o.entries.size() > 3 && o.entries.front().startsWith(QLatin1String("OO"))))
            o.problem = kMsgOrtoExemplos;
    }
    return o;
}

std::optional<int> matchPicked(const QString& fileName, const QStringList& offered, const QString& picked)
{
    const bool letter = hasTypeLetter(fileName);
    for (int i = 0; i < offered.size(); ++i) {
        const QString o = letter ? offered[i].mid(1) : offered[i];
        if (o == picked)
            return i;
    }
    return std::nullopt;
}

} // namespace lumetra
