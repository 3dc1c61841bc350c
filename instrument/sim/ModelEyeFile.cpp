#include "ModelEyeFile.h"

#include "IniFile.h"

namespace lumetra::sim {

namespace {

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
    model = ModelEye{};
    std::string reason;
    if (!readModelEye(lookupIn(ini), eye.toStdString(), model, &reason)) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

bool loadSphere(const QString& path, double radius_mm, ModelEye& model, QString* error)
{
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
