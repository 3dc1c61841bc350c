#include "AboutTexts.h"

#include "ModuleInfoSource.h"

namespace lumetra {

QString ringCountText(const QString& coneType)
{
    bool ok = false;
    const int type = coneType.trimmed().toInt(&ok);
    if (!ok)
        return kNoValue;
    switch (type) {
    case 1:
        return QStringLiteral("16 (cone pequeno)");
    case 2:
        return QStringLiteral("16 (cone grande)");
    case 3:
        return QStringLiteral("32 (1a versao)");
    case 4:
        return QStringLiteral("32 (atual)");
    default:
        return kNoValue;
    }
}

QString versionLine(const QString& versionText, int buildNumber)
{
    if (versionText.isEmpty())
        return kNoValue;
    return versionText +
           ((buildNumber & 0xFFFF) != 0 ? QStringLiteral(" release") : QStringLiteral(" stable"));
}

ModuleTexts moduleTexts(const QString& modulePath, ModuleInfoSource& modules)
{
    ModuleTexts texts;
    if (modulePath.isEmpty())
        return texts;
    const std::optional<QStringList> lines = modules.moduleInfo(modulePath);
    if (!lines)
        return texts;
    if (!lines->isEmpty() && !lines->first().isEmpty())
        texts.description = lines->first();
    const QString version = modules.fileVersionNumbers(modulePath);
    if (!version.isEmpty())
        texts.version = version;
    return texts;
}

AboutTexts buildAboutTexts(const AboutInputs& inputs, ModuleInfoSource& modules)
{
    AboutTexts texts;
    texts.version = versionLine(inputs.versionText, inputs.buildNumber);
    if (!inputs.coneType.isEmpty())
        texts.coneType = inputs.coneType;
    texts.ringCount = ringCountText(inputs.coneType);
    texts.capture = moduleTexts(inputs.captureModule, modules);
    texts.processing = moduleTexts(inputs.processingModule, modules);
    texts.orthoCapture = moduleTexts(inputs.orthoCaptureModule, modules);
    texts.orthoProcessing = moduleTexts(inputs.orthoProcessingModule, modules);
    if (!inputs.hardwareVersion.isEmpty())
        texts.hardwareVersion = inputs.hardwareVersion;
    return texts;
}

} // namespace lumetra
