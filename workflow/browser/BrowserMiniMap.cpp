#include "browser/BrowserMiniMap.h"

#include "browser/BrowserMaps.h"

#include "DisplayFormat.h"
#include "Globals.h"
#include "KeratoconusIndices.h"
#include "ScopeGuards.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"

#include <QDir>

namespace lumetra {

namespace {

MapParameters screeningParameters(const MiniMapRequest& r)
{
    MapParameters params;
    if (DeviceInfo.CorrectionFactor > 0)
        params.correctionFactor = DeviceInfo.CorrectionFactor;
    if (DeviceInfo.Z0 > 0)
        params.z0 = DeviceInfo.Z0;
    params.coneType = r.coneType.trimmed();
    params.ringCount = r.ringCount;
    return params;
}

/// An exam's files are never rewritten under its code, so its screening only changes with the
/// instrument parameters it is computed with.
QString screeningKey(const MiniMapRequest& r)
{
    const MapParameters p = screeningParameters(r);
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(r.examCode)
        .arg(r.prefix)
        .arg(p.ringCount)
        .arg(p.coneType)
        .arg(p.correctionFactor, 0, 'g', 17)
        .arg(p.z0, 0, 'g', 17);
}

QString screeningText(const TBMapOperation& exam, const MiniMapRequest& r)
{
    const KeratoconusIndices k = examKeratoconusIndices(exam.matrizD(), exam.matrizM(),
                                                        exam.aneisPorMeridiano(), screeningParameters(r));
    if (!k.valid)
        return QStringLiteral("Triagem de ceratocone indisponível");
    return QStringLiteral("KISA% %1 \u2014 %2")
        .arg(display::number(k.KISA_pct, 1), keratoconusClassName(k.KISAClass));
}

} // namespace

struct BrowserMiniMap::Drawn
{
    MiniMapRequest request;
    TBMapOperation exam;
};

BrowserMiniMap::BrowserMiniMap() = default;
BrowserMiniMap::~BrowserMiniMap() = default;

MiniMapResult BrowserMiniMap::draw(const MiniMapRequest& r)
{
    MiniMapResult out;
    if (r.examCode != 0 && r.examCode == m_drawnCode) {
        out.status = MiniMapResult::Unchanged;
        return out;
    }
    // Whatever happens below, the mini map no longer shows the exam drawn before.
    m_drawnCode = 0;
    m_drawn.reset();
    if (!validRingCount(r.ringCount) || !validConeType(r.coneType)) {
        out.status = MiniMapResult::InvalidExam;
        out.message = kMsgExameInvalido;
        return out;
    }
    auto drawn = std::make_unique<Drawn>();
    drawn->request = r;
    TBMapOperation& exam = drawn->exam;
    if (!exam.CarregaExame(r.prefix)) {
        out.status = MiniMapResult::FilesNotLoadable;
        out.message = kMsgMiniMapaArquivos;
        return out;
    }
    UBMapaDLL axial;
    if (!axial.bind(QDir(r.mapDir).filePath(QStringLiteral("Axial.so")))) {
        out.status = MiniMapResult::ModuleNotBound;
        out.message = kMsgMiniMapaModulo;
        return out;
    }
    if (!axial.hasVisualizar()) {
        axial.release();
        out.status = MiniMapResult::NoVisualizar;
        out.message = kMsgMiniMapaVisualizar;
        return out;
    }
    ModuleStream bitmap;
    {
        const DeviceRecordSwap swap(r.ringCount, r.coneType.trimmed());
        const TAuxiliares aux = exam.auxiliares();
        // The module takes the arrays read-only and copies what it rewrites.
        axial.Visualizar(r.window, bitmap, exam.centroX(), exam.centroY(),
                         reinterpret_cast<const TLumetraMatrixRow*>(exam.refMatrizM().data()),
                         exam.refAneisPorMeridiano().data(),
                         reinterpret_cast<const TLumetraMatrixRow*>(exam.refMatrizD().data()), aux.data(),
                         DeviceInfo, r.imageControl);
    }
    axial.release();
    out.image = QImage::fromData(bitmap.bytes());
    if (out.image.isNull()) {
        out.status = MiniMapResult::Empty;
        return out;
    }
    out.status = MiniMapResult::Drawn;
    m_drawnCode = r.examCode;
    m_drawn = std::move(drawn);
    if (r.screening)
        out.screening = screening();
    return out;
}

QString BrowserMiniMap::screening()
{
    if (!m_drawn || m_drawnCode == 0)
        return {};
    const QString key = screeningKey(m_drawn->request);
    const auto known = m_screenings.constFind(key);
    if (known != m_screenings.constEnd())
        return *known;
    const QString text = screeningText(m_drawn->exam, m_drawn->request);
    // A browser session walks a few patients' exams; a bound keeps the table small.
    if (m_screenings.size() >= 256)
        m_screenings.clear();
    m_screenings.insert(key, text);
    return text;
}

QString BrowserMiniMap::knownScreening(const MiniMapRequest& request) const
{
    return m_screenings.value(screeningKey(request));
}

} // namespace lumetra
