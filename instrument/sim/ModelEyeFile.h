#pragma once
/// \file
/// The model-eye file: an INI file with one section per eye ([OD], [OS]) and an optional
/// [INSTRUMENTO] section. Keys (numbers take "." or ","):
///   R1, R2        steep and flat apical radius, mm (R2 defaults to R1)
///   EIXO          steep meridian, degrees 0..179 counter-clockwise from the examiner's right
///   Q             asphericity (conic constant)
///   DX, DY        apex decentration, mm (x to the examiner's right, y up)
///   CERATOCONE_ALTURA, CERATOCONE_X, CERATOCONE_Y, CERATOCONE_LARGURA   keratoconus bump:
///                 protrusion in um, centre in mm, width (standard deviation) in mm
///   FILME_LACRIMAL, SEMENTE   tear-film irregularity amplitude in um and its pattern number
///   PUPILA        pupil radius, mm
///   PALPEBRA_SUPERIOR, PALPEBRA_INFERIOR   lid margin height above / depth below the apex, mm
///                 (0 or absent: the lid covers nothing)
///   RUIDO         camera noise, grey levels (standard deviation)
///   DESFOCO       defocus blur, pixels (standard deviation)
///   DESVIO_Z0     eye held this far (mm) behind the working distance

#include "ModelEye.h"

#include <QString>

namespace lumetra::sim {

/// Reads the eye "OD" or "OS" (section of that name). False with a Portuguese reason when the
/// file is missing, has no such section, or holds a bad value.
bool loadModelEye(const QString& path, const QString& eye, ModelEye& model, QString* error);

/// Writes the eye as section `section` (and its instrument keys into that section too), so
/// that loadModelEye reads it back. False when the file cannot be written.
bool saveModelEye(const QString& path, const QString& section, const ModelEye& model);

/// A calibration sphere with the instrument keys of the file (if the file exists).
bool loadSphere(const QString& path, double radius_mm, ModelEye& model, QString* error);

} // namespace lumetra::sim
