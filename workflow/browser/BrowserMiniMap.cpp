#include "browser/BrowserMiniMap.h"

#include "browser/BrowserMaps.h"

#include "Globals.h"
#include "KeratoconusIndices.h"
#include "ScopeGuards.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"

#include <QDir>

namespace lumetra {

namespace {

QString screeningText(const TBMapOperation& exam, const MiniMapRequest& r)
{
    MapParameters params;
    if (DeviceInfo.CorrectionFactor > 0)
        params.correctionFactor = DeviceInfo.CorrectionFactor;
    if (DeviceInfo.Z0 > 0)
        params.z0 = DeviceInfo.Z0;
    params.coneType = r.coneType;
    params.ringCount = r.ringCount;
    const KeratoconusIndices k =
        examKeratoconusIndices(exam.matrizD(), exam.matrizM(), exam.aneisPorMeridiano(), params);
    if (!k.valid)
        return QStringLiteral("Triagem de ceratocone indisponível");
    return QStringLiteral("KISA% %1 \u2014 %2")
        .arg(QString::number(k.KISA_pct, 'f', 1), keratoconusClassName(k.KISAClass));
}

} // namespace

MiniMapResult BrowserMiniMap::draw(const MiniMapRequest& r)
{
    MiniMapResult out;
    if (r.examCode != 0 && r.examCode == m_drawnCode) {
        out.status = MiniMapResult::Unchanged;
        return out;
    }
    // Whatever happens below, the mini map no longer shows the exam drawn before.
    m_drawnCode = 0;
    if (!validRingCount(r.ringCount) || !validConeType(r.coneType)) {
        out.status = MiniMapResult::InvalidExam;
        out.message = kMsgExameInvalido;
        return out;
    }
    TBMapOperation exam;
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
        const TMatrizAngAnel m = exam.matrizM(), d = exam.matrizD();
        const TMatrizAng n = exam.aneisPorMeridiano();
        const TAuxiliares aux = exam.auxiliares();
        axial.Visualizar(r.window, bitmap, exam.centroX(), exam.centroY(),
                         reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                         reinterpret_cast<const TLumetraMatrixRow*>(d.data()), aux.data(), DeviceInfo,
                         r.imageControl);
        if (r.screening)
            out.screening = screeningText(exam, r);
    }
    axial.release();
    out.image = QImage::fromData(bitmap.bytes());
    if (out.image.isNull()) {
        out.status = MiniMapResult::Empty;
        return out;
    }
    out.status = MiniMapResult::Drawn;
    m_drawnCode = r.examCode;
    return out;
}

} // namespace lumetra
