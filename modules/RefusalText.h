#pragma once
/// \file
/// What the operator is told when a processing module refuses an image: one text per refusal
/// code of the contract (sdk/lumetra_module.h), the same in the new exam wizard and in
/// `lumetra-cli process`.

#include <QString>

#include <cstdint>

namespace lumetra {

/// The Portuguese reason for a refusal code, saying what to do; a code the contract does not
/// list reads "o módulo recusou a imagem (código N)".
QString refusalText(int32_t code);

} // namespace lumetra
