#pragma once
/// \file
/// The instrument this program runs as: model 1 with the 32-ring cone. The program's start-up
/// and every command of lumetra-cli that publishes the settings set it through here, so the
/// modules always read the same identity in TInfosVK.

#include "lumetra_module.h"

#include <cstdint>

namespace lumetra {

/// The model code the settings are loaded for and written as VK / TIPO.
constexpr std::uint8_t kProgramModelCode = LUMETRA_MODEL_VK1200PX;
/// The rings of the program's cone.
constexpr int kProgramRingCount = 32;

/// DeviceInfo.ModelType and DeviceInfo.RingCount := the program's identity. Publishing the
/// settings keeps both, so this may come before or after PublishSettings.
void setProgramIdentity();

} // namespace lumetra
