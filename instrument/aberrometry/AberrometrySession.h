#pragma once
/// \file
/// Everything the aberrometry window shows, without the window: the cornea of the exam, the
/// reference sphere, the pupil in use, the Zernike terms of the corneal wavefront, the summary
/// values, the wavefront map and the point-spread function.

#include "CornealSurface.h"
#include "Psf.h"
#include "Wavefront.h"
#include "lumetra_module.h"

#include <QImage>
#include <QStringList>

#include <memory>

namespace lumetra::aberrometry {

/// Which terms the map and the point-spread function show.
enum class Terms { HigherOrder, AllButPistonTilt };

class AberrometrySession
{
public:
    /// Copies what it needs from the contract's arguments (the streams are valid for the call
    /// only, and the window outlives it).
    static std::unique_ptr<AberrometrySession>
    fromContract(const TLumetraMatrixRow* matrizM, const TLumetraMatrixRow* matrizD, const int32_t* aneis,
                 const char* coneType, int ringCount, double correctionFactor, double z0,
                 TLumetraStream* dadosPac, TLumetraStream* clinica);
    /// A session over a cornea given directly (tests, benchmark).
    AberrometrySession(optics::CornealSurface cornea, optics::CentralKeratometry k);

    static constexpr double kPupils_mm[] = {3.0, 4.0, 5.0, 6.0};

    void setPupil(double diameter_mm);
    void setTerms(Terms terms);
    double pupil_mm() const { return m_pupil_mm; }
    Terms terms() const { return m_terms; }
    const optics::CornealWavefront& wavefront() const { return m_wavefront; }
    const optics::PointSpread& psf() const { return m_psf; }
    double referenceRadius_mm() const { return m_reference_mm; }

    QStringList patientLines;
    QStringList clinicLines;
    QStringList messages;

    /// "Índice de refração 1.3375; esfera de referência R = 7.80 mm (...)".
    QString referenceText() const;
    /// Total and higher-order RMS, defocus, astigmatism (with the cylinder), coma, trefoil and
    /// spherical aberration; or why there are none.
    QStringList summaryText() const;
    /// One row per term: "j", "n, m", name, value in µm.
    QList<QStringList> coefficientRows() const;
    /// The wavefront map with its colour bar.
    QImage wavefrontImage(const QSize& size) const;
    /// The point-spread function, \p pixels square, brightest white.
    QImage psfImage(int pixels) const;
    /// The page the PNG export writes.
    QImage sheet() const;

private:
    void recompute();
    bool included(int j) const;

    optics::CornealSurface m_cornea;
    optics::CentralKeratometry m_k;
    double m_reference_mm = 7.8;
    double m_pupil_mm = 6.0;
    Terms m_terms = Terms::HigherOrder;
    optics::CornealWavefront m_wavefront;
    optics::PointSpread m_psf;
};

/// Name of term j in Portuguese ("Desfoco", "Coma vertical", ...).
QString zernikeName(int j);

} // namespace lumetra::aberrometry
