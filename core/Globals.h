#pragma once
/// \file
/// The process-wide settings records. `Settings` is the one TBIniSettings of the running program
/// (created and owned by the start-up, null until then; tests and lumetra-cli create their own);
/// `DeviceInfo` and `Paths` are what the rest of the system and every measurement module read.

#include "UBIniSettings.h"
#include "lumetra_module.h"

#include <QStringList>

namespace lumetra {

extern TInfosVK DeviceInfo;
extern TPathsVK Paths;
extern TBIniSettings* Settings;

/// Copies the cache of `*Settings` into DeviceInfo and Paths. Does nothing while Settings is null.
void PublishSettings();

/// Copies the cache of `settings` into DeviceInfo and Paths, field by field as the settings keys
/// say; ConfidenceIndex is INDICECONF as a double, ImageQuality QualidadeImagem as an integer,
/// CalibrationDir RootDir + "/Calibração/". ModelType and RingCount are left as they are (the
/// caller sets them: the program runs with 1 and 32).
///
/// Text fields point to the Windows-1252 bytes of the text (null for an empty text) in storage
/// owned here, valid until the next publish. Throws EConvertError when a numeric setting does not
/// convert (see TBIniSettings); DeviceInfo and Paths are then left as they were.
void PublishSettings(const TBIniSettings& settings);

/// Points a text field of DeviceInfo or Paths at the Windows-1252 bytes of text (null for an
/// empty text), kept in the same storage as the published texts. For windows that change one
/// setting and update its field themselves, e.g. setDeviceText(DeviceInfo.ActiveDoctor, name).
void setDeviceText(const char*& field, const QString& text);

/// Publishes again only the fields the tools window's preferences change (the settings the
/// tools window saves: map increment, confidence index, image options, clinic data, scan
/// tolerance, capture, map display), from the same table as PublishSettings. Every converting
/// read comes first: one that throws EConvertError changes nothing.
void PublishPreferences(const TBIniSettings& settings);

/// Publishes every field that converts and sets the others to 0; answers the conversion errors'
/// texts in field order. For diagnostics of a settings file whose load stopped (lumetra-cli).
QStringList PublishSettingsBestEffort(const TBIniSettings& settings);

} // namespace lumetra
