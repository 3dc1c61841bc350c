#pragma once
/// \file
/// What both capture modules share: finding the model eye the settings name, the cone the
/// device has, and rendering a frame of it; and the capture window.
///
/// The capture module's settings file lies beside the module: Captura.ini (CapturaOrto.so
/// reads the same file), section [CAPTURA], key OLHO_MODELO = the model-eye file (a path
/// relative to the module's directory, or absolute; default "OlhoModelo.ini"). The environment
/// variable LUMETRA_OLHO_MODELO, when set, names the model-eye file instead (lumetra-cli
/// simulate, tests). Selector 2 renders a calibration sphere of the radius in the caption,
/// "Digitalizando Esfera (7,73)", with either decimal separator.

#include "ConeGeometry.h"
#include "GrayImage.h"
#include "Meridians.h"
#include "ModelEye.h"

#include <lumetra_module.h>

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

namespace lumetra::capture {

struct CaptureSetup
{
    sim::ModelEye eye;
    sim::ConeGeometry cone;
    double correctionFactor_mm = sim::kNominalCorrectionFactor_mm;
    bool rightEye = true;
};

/// The directory of the module this code runs in.
QString moduleDir();

/// Reads the settings, the model eye (or the sphere) and the cone. False with a Portuguese
/// reason.
bool prepareCapture(const TInfosVK& info, int32_t selector, const QString& caption, CaptureSetup& setup,
                    QString* error);

struct Frame
{
    std::vector<uint8_t> centralBmp, lateralBmp;
};

/// Renders one capture with fresh camera noise.
Frame renderFrame(const CaptureSetup& setup, uint32_t noiseSeed);
/// A quick, coarser rendering of the central camera for the live preview.
sim::GrayImage renderPreview(const CaptureSetup& setup, uint32_t noiseSeed);

/// A noise seed no earlier capture used.
uint32_t freshSeed();

/// Tells the operator why nothing was captured: a message over the window, or standard error
/// without one.
void reportFailure(TLumetraWindow window, const char* module, const QString& text);

/// Writes the bytes into a stream; false when the stream refuses them.
bool writeStream(TLumetraStream* stream, const std::vector<uint8_t>& bytes);

/// Shows the capture window over parent (live preview, "Capturar", "Cancelar"); with the
/// device's automatic capture on it captures by itself after AutoCaptureDelay ms. True when
/// the operator (or the automatic capture) captured, false when cancelled.
bool runCaptureDialog(QWidget* parent, const QString& caption, const CaptureSetup& setup,
                      const TInfosVK& info, int captures);

} // namespace lumetra::capture
