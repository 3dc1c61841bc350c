#pragma once
/// \file
/// Everything the contact-lens window shows, without the window: the cornea of the exam, the
/// suggested first lens and its rule, the lens in use, its tear layer and the fluorescein
/// picture. The window, the PNG export and the tests all work from it.

#include "CornealSurface.h"
#include "TearLayer.h"
#include "lumetra_module.h"

#include <QImage>
#include <QStringList>

#include <memory>

namespace lumetra::lens {

class LensSession
{
public:
    /// Copies what it needs from the contract's arguments (valid for the call only).
    static std::unique_ptr<LensSession> fromContract(TLumetraStream* central, TLumetraStream* dadosPac,
                                                     double centroX, double centroY,
                                                     const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                                     const TLumetraMatrixRow* matrizD, const TInfosVK* info);
    /// A session over a cornea given directly (tests, benchmark).
    LensSession(optics::CornealSurface cornea, optics::CentralKeratometry k);

    const optics::LensDesign& design() const { return m_design; }
    const optics::LensDesign& suggested() const { return m_suggested; }
    QString suggestionRule() const { return m_rule; }
    /// Recomputes the tear layer at once.
    void setDesign(const optics::LensDesign& design);
    const optics::TearLayerResult& tearLayer() const { return m_result; }
    const optics::CentralKeratometry& keratometry() const { return m_k; }

    QStringList patientLines;
    QImage central;
    QStringList messages;

    /// The fluorescein picture, \p pixels square, the lens edge outlined, superior at the top.
    QImage fluoresceinImage(int pixels) const;
    /// "Apical: 12.3 µm" ... the three readouts, and whether the cornea was extrapolated.
    QStringList readoutText() const;
    QStringList keratometryText() const;
    /// The readout under a point of the picture (mm from the vertex), empty outside the lens.
    QString cursorText(double x_mm, double y_mm) const;
    /// The page the PNG export writes.
    QImage sheet() const;

private:
    optics::CornealSurface m_cornea;
    std::unique_ptr<optics::TearLayerModel> m_model;
    optics::CentralKeratometry m_k;
    optics::LensDesign m_suggested, m_design;
    QString m_rule;
    optics::TearLayerResult m_result;
};

/// Field of the picture, mm: room for the widest lens offered.
constexpr double kPictureField_mm = 12.0;

} // namespace lumetra::lens
