/*
 * Converts between ModelEye and INI text. Both loaders hand the parser a lookup function rather
 * than the file, so Qt strings are turned into std ones here alone. Saving goes the other way, one
 * key at a time.
 */
#include "ModelEyeFile.h"

#include "IniFile.h"

namespace lumetra::sim {

namespace {

// The result holds ini by reference, so it must be used while that object lives. A missing key
// gives nullopt, which keeps it distinct from a key with empty text.
IniLookup lookupIn(const IniFile& ini)
{
    return [&ini](const std::string& section, const std::string& key) -> std::optional<std::string> {
        const QString s = QString::fromStdString(section), k = QString::fromStdString(key);
        if (!ini.hasKey(s, k))
            return std::nullopt;
        return ini.readString(s, k).toStdString();
    };
}

} // namespace

bool loadModelEye(const QString& path, const QString& eye, ModelEye& model, QString* error)
{
    const IniFile ini(path);
    if (!ini.isReadable()) {
        if (error)
            *error = QStringLiteral("Arquivo do olho modelo não encontrado: %1").arg(path);
        return false;
    }
    if (!ini.hasSection(eye)) {
        if (error)
            *error = QStringLiteral("O arquivo do olho modelo não tem a seção [%1]").arg(eye);
        return false;
    }
    // Reset only after file and section are found: the earlier failures leave the caller's model
    // as it was, a parsing failure does not.
    model = ModelEye{};
    std::string reason;
    if (!readModelEye(lookupIn(ini), eye.toStdString(), model, &reason)) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

bool saveModelEye(const QString& path, const QString& section, const ModelEye& m)
{
    IniFile ini(path);
    // Twelve significant digits: 7.8 is written as "7.8", one third as 0.333333333333.
    const auto put = [&](const char* key, double value) {
        return ini.writeString(section, QString::fromLatin1(key), QString::number(value, 'g', 12));
    };
    // The chain stops at the first failed write, leaving the earlier keys written. Height 0 stands
    // for an absent bump.
    return put("R1", m.r1_mm) && put("R2", m.r2_mm) && put("EIXO", m.axis_deg) && put("Q", m.q) &&
           put("DX", m.dx_mm) && put("DY", m.dy_mm) &&
           put("CERATOCONE_ALTURA", m.keratoconus.present ? m.keratoconus.height_um : 0.0) &&
           put("CERATOCONE_X", m.keratoconus.x_mm) && put("CERATOCONE_Y", m.keratoconus.y_mm) &&
           put("CERATOCONE_LARGURA", m.keratoconus.width_mm) && put("FILME_LACRIMAL", m.tearFilm_um) &&
           put("SEMENTE", m.tearFilmSeed) && put("PUPILA", m.pupilRadius_mm) &&
           put("PALPEBRA_SUPERIOR", m.upperLid_mm) && put("PALPEBRA_INFERIOR", m.lowerLid_mm) &&
           put("RUIDO", m.noise_grey) && put("DESFOCO", m.defocus_px) && put("DESVIO_Z0", m.distanceError_mm);
}

bool loadSphere(const QString& path, double radius_mm, ModelEye& model, QString* error)
{
    // Set before the file is looked at, so an unreadable file still yields a plain sphere and
    // success.
    model = ModelEye::sphere(radius_mm);
    const IniFile ini(path);
    if (!ini.isReadable())
        return true;
    std::string reason;
    if (!readInstrumentKeys(lookupIn(ini), model, &reason)) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

} // namespace lumetra::sim
