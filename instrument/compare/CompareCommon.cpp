#include "CompareCommon.h"

#include "DisplayFormat.h"
#include "StreamIO.h"

#include <algorithm>
#include <cmath>

namespace lumetra::compare {

using mapdraw::ColourScale;
using mapdraw::PolarGrid;
using mapdraw::Quantity;

namespace {

const CompareInfo kInfos[] = {
    {CompareKind::Duplo, "Duplo", "Comparativo OD / OE", "Mapa Duplo", 2, 2, false},
    {CompareKind::MultiMapas, "MultiMapas", "Série de exames de um olho", "Mapas Múltiplos", 3, 8, false},
    {CompareKind::Diferencial, "Diferencial", "Mapa diferencial", "Mapa Diferencial", 2, 2, true},
    {CompareKind::MultiOrto, "MultiOrto", "Ortoceratologia: quatro capturas", "Ortoceratologia", 1, 4, true},
};

const QString kRight = QStringLiteral("Olho Direito");
const QString kLeft = QStringLiteral("Olho Esquerdo");

QDate parseDate(QString text)
{
    text = text.trimmed();
    for (const char* f : {"dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy", "d/M/yy", "yyyy-MM-dd"}) {
        QDate d = QDate::fromString(text, QLatin1String(f));
        if (d.isValid()) {
            if (d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

QTime parseTime(const QString& text)
{
    for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(text.trimmed(), QLatin1String(f));
        if (t.isValid())
            return t;
    }
    return {};
}

/// The rings with data per meridian, from the m-matrix: the highest ring position with a value.
TMatrizAng ringsFromM(const TLumetraMatrixRow* m)
{
    TMatrizAng n{};
    for (int i = 0; i < LUMETRA_MERIDIANS; ++i) {
        int last = 0;
        for (int k = 1; k < LUMETRA_RING_COLUMNS; ++k)
            if (m[i][k] > 0)
                last = k;
        n[std::size_t(i)] = last;
    }
    return n;
}

CompareExam makeExam(TLumetraStream* lines, const TLumetraMatrixRow* m, const int32_t* n,
                     const TLumetraMatrixRow* d, const int32_t* aux, const TInfosVK* info, int mapType)
{
    CompareExam e;
    e.lines = maps::readLines(lines);
    e.input = maps::ExamInput::fromContract(m, n, d, aux, 0, 0, info);
    e.map = maps::computeMap(e.input, mapType, Quantity::Power_D, false);
    if (e.lines.size() > 4)
        e.date = parseDate(e.lines[4]);
    if (e.lines.size() > 5)
        e.time = parseTime(e.lines[5]);
    return e;
}

} // namespace

const CompareInfo& compareInfo(CompareKind kind)
{
    return kInfos[int(kind)];
}

std::vector<Candidate> parseCandidates(const CompareInfo& info, const QStringList& lines)
{
    std::vector<Candidate> out;
    for (const QString& raw : lines) {
        if (raw.trimmed().isEmpty())
            continue;
        Candidate c;
        c.line = raw;
        c.entry = raw;
        if (info.typeLetter && !raw.isEmpty() && (raw[0] == u'O' || raw[0] == u'T') && raw.size() > 1 &&
            raw[1] == u'O') {
            c.type = raw[0];
            c.entry = raw.mid(1);
        }
        c.rightEye = c.entry.startsWith(kRight);
        c.leftEye = c.entry.startsWith(kLeft);
        out.push_back(c);
    }
    return out;
}

QString selectionProblem(const CompareInfo& info, const std::vector<Candidate>& picked)
{
    const int n = int(picked.size());
    const int r =
        int(std::count_if(picked.begin(), picked.end(), [](const Candidate& c) { return c.rightEye; }));
    const int l =
        int(std::count_if(picked.begin(), picked.end(), [](const Candidate& c) { return c.leftEye; }));
    switch (info.kind) {
    case CompareKind::Duplo:
        if (n != 2 || r != 1 || l != 1)
            return QStringLiteral("Selecione um exame do olho direito e um do olho esquerdo.");
        break;
    case CompareKind::MultiMapas:
        if (n < info.minPicks || n > info.maxPicks || (r != n && l != n))
            return QStringLiteral("Selecione de 3 a 8 exames do mesmo olho.");
        break;
    case CompareKind::Diferencial:
        if (n != 2 || (r != n && l != n))
            return QStringLiteral("Selecione dois exames do mesmo olho.");
        break;
    case CompareKind::MultiOrto:
        if (n < 1 || n > info.maxPicks ||
            std::any_of(picked.begin(), picked.end(), [](const Candidate& c) { return c.type != u'O'; }))
            return QStringLiteral("Selecione de 1 a 4 exames de ortoceratologia.");
        break;
    }
    return {};
}

std::vector<int> defaultSelection(const CompareInfo& info, const std::vector<Candidate>& candidates)
{
    std::vector<int> pick;
    const int n = int(candidates.size());
    switch (info.kind) {
    case CompareKind::Duplo: {
        int r = -1, l = -1;
        for (int i = 0; i < n; ++i) {
            if (candidates[std::size_t(i)].rightEye && r < 0)
                r = i;
            if (candidates[std::size_t(i)].leftEye && l < 0)
                l = i;
        }
        if (r >= 0 && l >= 0)
            pick = {std::min(r, l), std::max(r, l)};
        break;
    }
    case CompareKind::MultiMapas:
    case CompareKind::Diferencial: {
        const int want = info.kind == CompareKind::Diferencial ? 2 : info.maxPicks;
        for (bool right : {true, false}) {
            std::vector<int> eye;
            for (int i = 0; i < n && int(eye.size()) < want; ++i)
                if (right ? candidates[std::size_t(i)].rightEye : candidates[std::size_t(i)].leftEye)
                    eye.push_back(i);
            if (int(eye.size()) >= info.minPicks)
                return eye;
        }
        break;
    }
    case CompareKind::MultiOrto:
        for (int i = 0; i < n && int(pick.size()) < info.maxPicks; ++i)
            if (candidates[std::size_t(i)].type == u'O')
                pick.push_back(i);
        break;
    }
    return pick;
}

QByteArray extraFor(bool absoluteScale)
{
    return absoluteScale ? QByteArrayLiteral("ESCALA=ABSOLUTA\r\n")
                         : QByteArrayLiteral("ESCALA=NORMALIZADA\r\n");
}

bool absoluteFromExtra(const QByteArray& extra)
{
    return extra.trimmed() == "ESCALA=ABSOLUTA";
}

QString CompareExam::caption() const
{
    const QString eye = lines.size() > 3 ? lines[3].trimmed() : QString();
    const QString when = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy"))
                                        : (lines.size() > 4 ? lines[4].trimmed() : QString());
    const QString at = time.isValid() ? time.toString(QStringLiteral("HH:mm:ss"))
                                      : (lines.size() > 5 ? lines[5].trimmed() : QString());
    return QStringLiteral("%1 - %2 %3").arg(eye, when, at).trimmed();
}

std::vector<CompareExam> examsFromContract(const TDadosPac* dadosPac, const TMatrizesAngAnel* matrizesM,
                                           const TMatrizesAng* aneis, const TMatrizesAngAnel* matrizesD,
                                           const TMatPup* auxiliares, int32_t count, const TInfosVK* info)
{
    std::vector<CompareExam> out;
    if (!matrizesM || !matrizesD || !aneis || count <= 0)
        return out;
    const int n = std::min({count, matrizesM->Count, matrizesD->Count, aneis->Count});
    for (int i = 0; i < n; ++i) {
        const TLumetraMatrixRow* m = matrizesM->Items ? matrizesM->Items[i] : nullptr;
        const TLumetraMatrixRow* d = matrizesD->Items ? matrizesD->Items[i] : nullptr;
        const int32_t* r = aneis->Items ? aneis->Items[i] : nullptr;
        if (!m || !d || !r)
            continue;
        TLumetraStream* lines =
            dadosPac && dadosPac->Items && i < dadosPac->Count ? dadosPac->Items[i] : nullptr;
        const int32_t* aux =
            auxiliares && auxiliares->Items && i < auxiliares->Count ? auxiliares->Items[i] : nullptr;
        out.push_back(makeExam(lines, m, r, d, aux, info, maps::kAxial.mapType));
    }
    return out;
}

std::vector<CompareExam> examsFromOrtoContract(const TDadosPac* dadosPac, const TMatrizesAngAnel* matrizesM,
                                               const TMatrizesAngAnel* matrizesD, const double* resumo,
                                               const TInfosVK* info)
{
    std::vector<CompareExam> out;
    if (!matrizesM || !matrizesD)
        return out;
    const int n = std::min({matrizesM->Count, matrizesD->Count, int(LUMETRA_ORTHO_CAPTURES)});
    for (int i = 0; i < n; ++i) {
        const TLumetraMatrixRow* m = matrizesM->Items ? matrizesM->Items[i] : nullptr;
        const TLumetraMatrixRow* d = matrizesD->Items ? matrizesD->Items[i] : nullptr;
        if (!m || !d)
            continue;
        const TMatrizAng rings = ringsFromM(m);
        TLumetraStream* lines =
            dadosPac && dadosPac->Items && i < dadosPac->Count ? dadosPac->Items[i] : nullptr;
        const int mapType = maps::kAxial.orthoMapType >= 0 ? maps::kAxial.orthoMapType : maps::kAxial.mapType;
        CompareExam e = makeExam(lines, m, rings.data(), d, nullptr, info, mapType);
        if (resumo)
            e.ortho = std::array<double, 3>{resumo[4 * i], resumo[4 * i + 1], resumo[4 * i + 2]};
        out.push_back(std::move(e));
    }
    return out;
}

void sortByDate(std::vector<CompareExam>& exams)
{
    std::stable_sort(exams.begin(), exams.end(), [](const CompareExam& a, const CompareExam& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.time < b.time;
    });
}

PolarGrid differenceGrid(const PolarGrid& earlier, const PolarGrid& later)
{
    return PolarGrid::build([&](int i, int k) { return later.value(i, k) - earlier.value(i, k); },
                            [&](int i, int k) { return earlier.valid(i, k) && later.valid(i, k); });
}

ColourScale differenceScale(const PolarGrid& difference)
{
    // Zero is the middle of a neutral band [-0.25, 0.25) D: two exams of an unchanged cornea
    // differ by the instrument's repeatability (about a quarter dioptre on the simulated
    // instrument's model eyes), and that must not read as change. At least ±2 D is shown, so
    // that a small difference keeps its pale colour; wider differences take coarser steps.
    constexpr double kNeutralStep_D = 0.5;
    constexpr double kMinimumSpan_D = 2.0;
    const mapdraw::ValueRange r = difference.trimmedRange(0.005);
    const double m = r.empty ? 0.0 : std::max(std::abs(r.min), std::abs(r.max));
    return ColourScale::centred(Quantity::Power_D, m, {kNeutralStep_D, 1.0, 2.0, 3.0}, kMinimumSpan_D);
}

bool centralMean(const PolarGrid& grid, double mmPerUnit, double radius_mm, double& mean)
{
    const int maxSample =
        std::clamp(int(std::floor(radius_mm / std::max(mmPerUnit, 1e-6))), 0, mapdraw::kOuterSample);
    double sum = 0;
    int n = 0;
    for (int i = 0; i < mapdraw::kMeridians; ++i)
        for (int k = 0; k <= maxSample; ++k)
            if (grid.valid(i, k)) {
                sum += grid.value(i, k);
                ++n;
            }
    if (n == 0)
        return false;
    mean = sum / n;
    return true;
}

ColourScale commonScale(const std::vector<CompareExam>& exams, bool absolute)
{
    if (absolute || exams.empty())
        return ColourScale::absolute(Quantity::Power_D);
    std::vector<const mapdraw::PolarGrid*> grids;
    for (const CompareExam& e : exams)
        grids.push_back(&e.map.grid);
    return ColourScale::sharedNormalised(Quantity::Power_D, grids, 0.0);
}

QString simKText(const maps::Keratometry& k)
{
    if (!k.valid)
        return QStringLiteral("SimK indisponível");
    return QStringLiteral("SimK: %1 / %2 D  (\u0394K %3 D @ %4)")
        .arg(display::number(k.k1_D, 2), display::number(k.k2_D, 2), display::number(k.deltaK_D, 2),
             display::degrees(k.steepAxis_deg));
}

ComparePresentation ComparePresentation::build(const CompareInfo& info, std::vector<CompareExam> exams,
                                               bool absolute)
{
    ComparePresentation p;
    p.info = &info;
    p.absolute = absolute;
    if (info.kind == CompareKind::Duplo) {
        // Right eye on the examiner's left, as the eyes face the examiner.
        std::stable_sort(exams.begin(), exams.end(), [](const CompareExam& a, const CompareExam& b) {
            const bool ar = a.lines.size() > 3 && a.lines[3].startsWith(kRight);
            const bool br = b.lines.size() > 3 && b.lines[3].startsWith(kRight);
            return ar && !br;
        });
    } else {
        sortByDate(exams);
    }
    p.exams = std::move(exams);
    p.scale = commonScale(p.exams, absolute);
    for (const CompareExam& e : p.exams)
        p.summary << QStringLiteral("%1: %2").arg(e.caption(), simKText(e.map.keratometry));
    if (info.kind == CompareKind::Diferencial && p.exams.size() >= 2) {
        const CompareExam& a = p.exams.front();
        const CompareExam& b = p.exams.back();
        p.hasDifference = true;
        p.difference = differenceGrid(a.map.grid, b.map.grid);
        p.differenceScale = compare::differenceScale(p.difference);
        double c = 0;
        if (centralMean(p.difference, a.input.correctionFactor, 1.5, c))
            p.centralChange_D = c;
        const maps::Keratometry& ka = a.map.keratometry;
        const maps::Keratometry& kb = b.map.keratometry;
        if (ka.valid && kb.valid)
            p.summary << QStringLiteral("Variação da SimK: K1 %1 D, K2 %2 D, média %3 D")
                             .arg(display::number(kb.k1_D - ka.k1_D, 2),
                                  display::number(kb.k2_D - ka.k2_D, 2),
                                  display::number((kb.k1_D + kb.k2_D - ka.k1_D - ka.k2_D) / 2, 2));
        p.summary
            << QStringLiteral("Diferença central (3 mm): %1 D").arg(display::number(p.centralChange_D, 2));
    }
    return p;
}

int32_t infoMapa(const CompareInfo& info, TLumetraStream* output)
{
    if (!output)
        return 0;
    maps::writeLines(output, {QString::fromUtf8(info.displayName), QStringLiteral("2"),
                              QString::number(info.kind == CompareKind::Duplo ? 2 : info.maxPicks)});
    return 0;
}

} // namespace lumetra::compare
