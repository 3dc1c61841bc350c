#pragma once
/// \file
/// Colour scales of the maps. A scale is a run of equal bands (origin + b·step, b = 0..n−1),
/// each with one colour of the palette, cold (flat, low) to warm (steep, high). Values below the
/// first band take its colour, values above the last band the last colour.
///
/// Three kinds:
/// - absolute (standard): fixed origin and step, the same for every exam, so that eyes and visits
///   can be compared by colour alone (power: 1.5 D steps from 28.5 D; elevation: 10 µm from 0);
/// - normalised: bands around the eye's own range, with the step chosen from a short list
///   (power 0.5 / 1.0 / 1.5 D) or given by the user's fixed increment;
/// - centred: for values about zero (a difference of two exams, the elevation about the best-fit
///   sphere): an odd number of bands, the middle one [-step/2, step/2) a neutral grey meaning "no
///   change" / "on the sphere", blues below and warm colours above, labelled at the band centres.

#include <QColor>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumetra::mapdraw {

class PolarGrid;

/// What the map values are: corneal power in dioptres or elevation in micrometres.
enum class Quantity { Power_D, Elevation_um };

class ColourScale
{
public:
    /// Number of colours of the palette; the absolute scales use all of them.
    static constexpr int kPaletteSize = 26;
    /// Bands a normalised scale aims to stay within when it picks its step.
    static constexpr int kNormalisedTarget = 15;

    static ColourScale absolute(Quantity quantity);
    /// Bands aligned to multiples of \p step, covering [min, max]; at most kPaletteSize bands
    /// (values beyond take the end colours). A step ≤ 0 is replaced by the automatic one.
    static ColourScale normalised(Quantity quantity, double min, double max, double step);
    /// One normalised scale for several maps shown together (a comparison, the report's two
    /// eyes), so that a colour means the same value on each: the range of every grid's values,
    /// 0.5 % trimmed at each end, in bands of \p step (≤ 0: automatic). The absolute scale when
    /// no grid has a value; null grids are passed over.
    static ColourScale sharedNormalised(Quantity quantity, const std::vector<const PolarGrid*>& grids,
                                        double step);
    /// The smallest listed step whose bands cover [min, max] in at most kNormalisedTarget bands;
    /// the largest listed step when none does.
    static double automaticStep(Quantity quantity, double min, double max);
    /// The steps a normalised scale may choose from, smallest first.
    static std::vector<double> normalisedSteps(Quantity quantity);
    /// Bands a centred scale aims to stay within (the middle one and six each side).
    static constexpr int kCentredTarget = 13;
    /// A centred scale covering ±maxAbs, widened to ±minSpan: the smallest of \p steps whose bands
    /// cover the span in at most kCentredTarget bands (the largest when none does; values beyond
    /// take the end colours). The first step sets the neutral band: choose it twice the noise
    /// that must stay neutral.
    static ColourScale centred(Quantity quantity, double maxAbs, const std::vector<double>& steps,
                               double minSpan);
    /// The neutral colour of a centred scale's middle band.
    static QColor neutralColour();
    /// The colours of centred scales, most below first, the neutral one in the middle.
    static const std::vector<QColor>& centredPalette();

    bool isAbsolute() const { return m_absolute; }
    bool isCentred() const { return m_centred; }
    Quantity quantity() const { return m_quantity; }
    double origin() const { return m_origin; }
    double step() const { return m_step; }
    int bandCount() const { return int(m_colours.size()); }
    double lower(int band) const { return m_origin + band * m_step; }
    double upper(int band) const { return m_origin + (band + 1) * m_step; }

    /// The band a value falls in, clamped to 0..bandCount()−1. Inline: a map's drawing asks it
    /// once per pixel.
    int bandOf(double value) const
    {
        const double b = std::floor((value - m_origin) / m_step + 1e-9);
        if (!(b > 0.0))
            return 0;
        return int(std::min(b, double(bandCount() - 1)));
    }
    QColor colour(int band) const { return m_colours[std::size_t(band)]; }
    QColor colourFor(double value) const { return colour(bandOf(value)); }

    /// Unit text: "D" or "µm".
    QString unit() const;
    /// A value as the bar and the cursor read-out show it ("43.50" or "12.5"), with as many more
    /// decimals as the step needs for neighbouring labels to differ.
    QString format(double value) const;
    /// The value the bar writes beside a band: its lower bound, or its centre on a centred scale.
    double labelValue(int band) const { return m_centred ? m_origin + (band + 0.5) * m_step : lower(band); }
    /// "Absoluta 1.50 D" / "Normalizada 0.50 D": the scale as the window names it.
    QString describe() const;

    /// The palette, coldest first.
    static const std::vector<QColor>& palette();

private:
    ColourScale() = default;

    Quantity m_quantity = Quantity::Power_D;
    bool m_absolute = true;
    bool m_centred = false;
    double m_origin = 0.0;
    double m_step = 1.0;
    std::vector<QColor> m_colours;
};

/// Colour of a Portuguese colour name as the settings store it ("Preta", "Branca", "Vermelha",
/// "Azul", "Amarela", "Verde", ...); case and accents do not matter. An empty or unknown name
/// gives black, the settings' own default ("Preta").
QColor colourFromName(const QString& name);

} // namespace lumetra::mapdraw
