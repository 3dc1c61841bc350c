#include "ClinicLogo.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace lumetra {

QString clinicLogoPath(const QString& rootDir)
{
    return QDir(rootDir).filePath(QStringLiteral("LogoClinica.bmp"));
}

bool logoFitsAsIs(const QSize& size)
{
    return size.width() <= kLogoSide_px && size.height() <= kLogoSide_px;
}

QImage fittedLogo(const QImage& picture)
{
    // Rounded, not truncated: 120 × 80 gives 100 × 67, as a user measuring it would expect.
    const double scale =
        std::min(double(kLogoSide_px) / picture.width(), double(kLogoSide_px) / picture.height());
    const int width = std::clamp(int(std::lround(picture.width() * scale)), 1, kLogoSide_px);
    const int height = std::clamp(int(std::lround(picture.height() * scale)), 1, kLogoSide_px);
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool saveClinicLogo(const QImage& logo, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A bitmap without an alpha channel, as every report reader takes it.
    if (!logo.convertToFormat(QImage::Format_RGB32).save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace lumetra
