#include "Globals.h"

#include "ConvertError.h"
#include "TextCodec.h"

#include <map>
#include <vector>

namespace lumetra {

TInfosVK DeviceInfo{};
TPathsVK Paths{};
TBIniSettings* Settings = nullptr;

namespace {

/// The bytes the published text fields point to. Replaced as a whole by each publish.
class TextStore
{
public:
    TextStore() { m_texts.reserve(32); }
    const char* add(const QString& text)
    {
        if (text.isEmpty())
            return nullptr;
        m_texts.push_back(toWin1252(text));
        return m_texts.back().constData();
    }

private:
    std::vector<QByteArray> m_texts; // QByteArray data does not move when the vector grows
};

TextStore g_texts;
/// Texts set one field at a time since the last publish; one entry per field, so repeated
/// changes do not pile up.
std::map<const char**, QByteArray> g_fieldTexts;

/// Reads one converting accessor. Strict (errors null): the error propagates. Best effort: the
/// error text is collected and the field gets 0.
template <typename F>
auto convert(F&& read, QStringList* errors) -> decltype(read())
{
    if (!errors)
        return read();
    try {
        return read();
    } catch (const EConvertError& e) {
        errors->append(e.text());
        return {};
    }
}

void publish(const TBIniSettings& s, QStringList* errors)
{
    // Built aside and swapped in at the end, so a setting that fails to convert leaves the records
    // the modules read whole.
    TextStore texts;
    TInfosVK d{};
    d.ModelType = DeviceInfo.ModelType;
    d.ConeType = texts.add(s.coneType());
    d.CorrectionFactor = convert([&] { return s.correctionFactor(); }, errors);
    d.Z0 = convert([&] { return s.z0(); }, errors);
    d.MapIncrement = convert([&] { return s.mapIncrement(); }, errors);
    d.ConfidenceIndex = static_cast<double>(convert([&] { return s.confidenceIndex(); }, errors));
    d.AutoRings = s.autoRings();
    d.AutoMapIncrement = s.autoMapIncrement();
    d.AutoMiniMap = s.autoMiniMap();
    d.AutoExam = s.autoExam();
    d.PrintClinicData = s.printClinicData();
    d.PrintDoctorName = s.printDoctorName();
    d.PrintClinicLogo = s.printClinicLogo();
    d.BackupMode = convert([&] { return s.backupMode(); }, errors);
    d.BackupInterval = convert([&] { return s.backupInterval(); }, errors);
    d.BackupIntervalUnit = convert([&] { return s.backupIntervalUnit(); }, errors);
    d.BackupPendingLimit = convert([&] { return s.backupPendingLimit(); }, errors);
    d.CentralCamera = convert([&] { return s.centralCamera(); }, errors);
    d.LateralCamera = convert([&] { return s.lateralCamera(); }, errors);
    d.Brightness = s.brightness();
    d.Contrast = s.contrast();
    d.ActiveDoctor = texts.add(s.activeDoctor());
    d.ActivePatient = texts.add(s.activePatient());
    d.ClinicName = texts.add(s.clinicName());
    d.ClinicAddress = texts.add(s.clinicAddress());
    d.ClinicCityState = texts.add(s.clinicCityState());
    d.ClinicPhone = texts.add(s.clinicPhone());
    d.CentralConnector = texts.add(s.centralConnector());
    d.LeftConnector = texts.add(s.leftConnector());
    d.RightConnector = texts.add(s.rightConnector());
    d.SerialPort = texts.add(s.serialPort());
    d.RingCount = DeviceInfo.RingCount;
    d.SaveCaptureImage = s.saveCaptureImage();
    d.DefaultNewExamMap = texts.add(s.defaultNewExamMap());
    d.KeratometryType = texts.add(s.keratometryType());
    d.SaveCentralImage = s.saveCentralImage();
    d.SaveLateralImage = s.saveLateralImage();
    d.ImageQuality = convert([&] { return s.imageQuality(); }, errors);
    d.Language = texts.add(s.language());
    d.ScanToleranceCentral = s.scanToleranceCentral();
    d.ScanToleranceStep = s.scanToleranceStep();
    d.AutoCapture = s.autoCapture();
    d.AutoCaptureDelay = s.autoCaptureDelay_ms();
    d.MotorStepX = texts.add(s.motorStepX());
    d.MotorStepY = texts.add(s.motorStepY());
    d.CalibratorType = s.calibratorType();
    d.ShiftedElevation = s.shiftedElevation();
    d.ShowGrid = s.showGrid();
    d.ShowPointKeratometry = s.showPointKeratometry();
    d.PointKeratometryColour = texts.add(s.pointKeratometryColour());

    TPathsVK p{};
    p.RootDir = texts.add(s.rootDir());
    p.DatabaseDir = texts.add(s.databaseDir());
    p.ExamsDir = texts.add(s.examsDir());
    p.ExamplesDir = texts.add(s.examplesDir());
    p.ReportsDir = texts.add(s.reportsDir());
    p.CaptureModule = texts.add(s.captureModule());
    p.ProcessingModule = texts.add(s.processingModule());
    p.BackupModule = texts.add(s.backupModule());
    p.MapModulesDir = texts.add(s.mapModulesDir());
    p.OrthoCaptureModule = texts.add(s.orthoCaptureModule());
    p.OrthoProcessingModule = texts.add(s.orthoProcessingModule());
    p.CalibrationDir = texts.add(s.calibrationDir());

    g_texts = std::move(texts);
    g_fieldTexts.clear();
    DeviceInfo = d;
    Paths = p;
}

} // namespace

void setDeviceText(const char*& field, const QString& text)
{
    if (text.isEmpty()) {
        field = nullptr;
        g_fieldTexts.erase(&field);
        return;
    }
    QByteArray& bytes = g_fieldTexts[&field];
    bytes = toWin1252(text);
    field = bytes.constData();
}

void PublishSettings()
{
    if (Settings)
        PublishSettings(*Settings);
}

void PublishSettings(const TBIniSettings& settings)
{
    publish(settings, nullptr);
}

QStringList PublishSettingsBestEffort(const TBIniSettings& settings)
{
    QStringList errors;
    publish(settings, &errors);
    return errors;
}

} // namespace lumetra
