#pragma once
/// \file
/// The texts of the about window, computed without a window so that they can be checked alone.

#include <QString>

namespace lumetra {

class ModuleInfoSource;

/// The placeholder every value shows while it cannot be had.
inline const QString kNoValue = QStringLiteral("- - -");

struct AboutInputs
{
    QString versionText; ///< FileVersion of the running executable, "" when it has none
    int buildNumber = 0; ///< build part of that version
    QString coneType;    ///< ConeType as the settings hold it
    QString captureModule, orthoCaptureModule, processingModule, orthoProcessingModule;
    QString hardwareVersion; ///< empty: the instrument does not report one
};

struct ModuleTexts
{
    QString description = kNoValue;
    QString version = kNoValue;
};

struct AboutTexts
{
    QString version = kNoValue;
    ModuleTexts capture, orthoCapture, processing, orthoProcessing;
    QString coneType = kNoValue;
    QString ringCount = kNoValue;
    QString hardwareVersion = kNoValue;
};

/// "Número de anéis" of a cone type "1".."4"; kNoValue for anything else.
QString ringCountText(const QString& coneType);
/// Version line: the text followed by " release" when the low 16 bits of the build are not 0,
/// else by " stable"; kNoValue without a version text.
QString versionLine(const QString& versionText, int buildNumber);
/// Description (line 1 of "Info") and file version of one module.
ModuleTexts moduleTexts(const QString& modulePath, ModuleInfoSource& modules);
AboutTexts buildAboutTexts(const AboutInputs& inputs, ModuleInfoSource& modules);

} // namespace lumetra
