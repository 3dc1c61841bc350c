#pragma once
/// \file
/// The clinic logo printed on the reports: at most 100 × 100 pixels, kept as "LogoClinica.bmp"
/// in the data root, where the report page reads it.

#include <QImage>
#include <QSize>
#include <QString>

namespace lumetra {

inline constexpr int kLogoSide_px = 100;

/// rootDir + "/LogoClinica.bmp".
QString clinicLogoPath(const QString& rootDir);

/// True when the picture fits the 100 × 100 square as it is.
bool logoFitsAsIs(const QSize& size);

/// The picture scaled into the square, its aspect ratio kept (120 × 80 gives 100 × 67).
QImage fittedLogo(const QImage& picture);

/// Writes the picture as a bitmap file through a temporary file; a failure leaves the previous
/// logo as it was. False when it could not be written.
bool saveClinicLogo(const QImage& logo, const QString& path);

} // namespace lumetra
