/*
 * Finds the cone library on disk and turns the ring table of one cone into a ConeGeometry.
 * findConeLibrary only yields a path; loadConeGeometry binds the library at the path it is given,
 * loads the table for a cone type and z0_mm, and answers each failure with false, plus a message
 * when error is not null.
 */
#include "ConeGeometry.h"

#include "ConeLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace lumetra::sim {

bool loadConeGeometry(const std::string& libraryPath, const std::string& coneType, double z0_mm, int maxRings,
                      ConeGeometry& cone, std::string* error)
{
    ConeLibrary library;
    if (!library.bind(QString::fromStdString(libraryPath))) {
        if (error)
            *error = library.errorText().toStdString();
        return false;
    }
    const ConeData data = library.load(QString::fromStdString(coneType), z0_mm, maxRings);
    const int n = std::min(data.count(), maxRings);
    // Below three rings cone is left untouched; the later valid() check runs after the assignment,
    // so that failure leaves the rejected geometry in cone.
    if (n < 3) {
        if (error)
            *error = "o cone tipo \"" + coneType + "\" não tem dados de anéis";
        return false;
    }
    cone = ConeGeometry(std::vector<double>(data.z_mm.begin(), data.z_mm.begin() + n),
                        std::vector<double>(data.y_mm.begin(), data.y_mm.begin() + n));
    if (!cone.valid()) {
        if (error)
            *error = "os dados do cone tipo \"" + coneType + "\" não formam um cone";
        return false;
    }
    return true;
}

std::string findConeLibrary(const std::string& modulePath)
{
    QStringList candidates;
    if (!modulePath.empty()) {
        const QDir moduleDir = QFileInfo(QString::fromStdString(modulePath)).absoluteDir();
        candidates << moduleDir.absoluteFilePath(QStringLiteral("../ViruZere.so"))
                   << moduleDir.absoluteFilePath(QStringLiteral("ViruZere.so"));
    }
    // The running program's directory (a tool of the workstation using the module).
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // canonicalFilePath is empty when the link cannot be resolved; this candidate is then dropped.
    if (!exe.isEmpty())
        candidates << QFileInfo(exe).absoluteDir().absoluteFilePath(QStringLiteral("ViruZere.so"));
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return QFileInfo(c).canonicalFilePath().toStdString();
    // Nothing was found: the first candidate comes back anyway, so a non-empty result does not
    // prove that the file exists.
    return candidates.isEmpty() ? std::string() : candidates.front().toStdString();
}

} // namespace lumetra::sim
