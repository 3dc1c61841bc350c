#include "Globals.h"

#include "ConvertError.h"
#include "TextCodec.h"

#include <QVariant>

#include <functional>
#include <map>
#include <type_traits>
#include <variant>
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

using S = TBIniSettings;

/// One published field of DeviceInfo: its settings key, whether the tools window publishes it
/// again after saving its preferences, and how its value is read (converting reads may throw
/// EConvertError).
struct DeviceField
{
    const char* key; ///< "SECTION/KEY", as the settings file names it
    bool preference;
    std::variant<double TInfosVK::*, int32_t TInfosVK::*, uint8_t TInfosVK::*, const char * TInfosVK::*>
        field;
    std::function<QVariant(const S&)> read;
};

template <typename R> std::function<QVariant(const S&)> value(R (S::*accessor)() const)
{
    return [accessor](const S& s) { return QVariant::fromValue((s.*accessor)()); };
}

/// The one table from settings keys to the record the modules read (ModelType and RingCount are
/// the program's, not settings).
const std::vector<DeviceField>& deviceFields()
{
    static const std::vector<DeviceField> table = {
        {"VK/TipoCone", false, &TInfosVK::ConeType, value(&S::coneType)},
        {"VK/FatorCorrecao", false, &TInfosVK::CorrectionFactor, value(&S::correctionFactor)},
        {"VK/Z0", false, &TInfosVK::Z0, value(&S::z0)},
        {"OPCOES/INCMAP", true, &TInfosVK::MapIncrement, value(&S::mapIncrement)},
        {"OPCOES/INDICECONF", true, &TInfosVK::ConfidenceIndex,
         [](const S& s) { return QVariant(static_cast<double>(s.confidenceIndex())); }},
        {"OPCOES/AUTOANEIS", true, &TInfosVK::AutoRings, value(&S::autoRings)},
        {"OPCOES/AUTOINCMAP", true, &TInfosVK::AutoMapIncrement, value(&S::autoMapIncrement)},
        {"OPCOES/AUTOMINIMAPA", false, &TInfosVK::AutoMiniMap, value(&S::autoMiniMap)},
        {"OPCOES/AUTOEXAME", true, &TInfosVK::AutoExam, value(&S::autoExam)},
        {"CLINICA/OPT1", true, &TInfosVK::PrintClinicData, value(&S::printClinicData)},
        {"CLINICA/OPT2", true, &TInfosVK::PrintDoctorName, value(&S::printDoctorName)},
        {"CLINICA/OPT3", true, &TInfosVK::PrintClinicLogo, value(&S::printClinicLogo)},
        {"BACKUP/AUTO", false, &TInfosVK::BackupMode, value(&S::backupMode)},
        {"BACKUP/AUTO_OP1_1", false, &TInfosVK::BackupInterval, value(&S::backupInterval)},
        {"BACKUP/AUTO_OP1_2", false, &TInfosVK::BackupIntervalUnit, value(&S::backupIntervalUnit)},
        {"BACKUP/AUTO_OP2", false, &TInfosVK::BackupPendingLimit, value(&S::backupPendingLimit)},
        {"CAMERA/CAMERACENTRAL", false, &TInfosVK::CentralCamera, value(&S::centralCamera)},
        {"CAMERA/CAMERALATERAL", false, &TInfosVK::LateralCamera, value(&S::lateralCamera)},
        {"CAMERA/BRILHO", false, &TInfosVK::Brightness, value(&S::brightness)},
        {"CAMERA/CONTRASTE", false, &TInfosVK::Contrast, value(&S::contrast)},
        {"CLINICA/MEDICOATIVO", false, &TInfosVK::ActiveDoctor, value(&S::activeDoctor)},
        {"CLINICA/PACIENTEATIVO", false, &TInfosVK::ActivePatient, value(&S::activePatient)},
        {"CLINICA/NOME", true, &TInfosVK::ClinicName, value(&S::clinicName)},
        {"CLINICA/ENDERECO", true, &TInfosVK::ClinicAddress, value(&S::clinicAddress)},
        {"CLINICA/CidadeEst", true, &TInfosVK::ClinicCityState, value(&S::clinicCityState)},
        {"CLINICA/TELEFONE", true, &TInfosVK::ClinicPhone, value(&S::clinicPhone)},
        {"CAMERA/CONECTORCENTRAL", false, &TInfosVK::CentralConnector, value(&S::centralConnector)},
        {"CAMERA/CONECTORLATERALS", false, &TInfosVK::LeftConnector, value(&S::leftConnector)},
        {"CAMERA/CONECTORLATERALD", false, &TInfosVK::RightConnector, value(&S::rightConnector)},
        {"SERIAL/COM", false, &TInfosVK::SerialPort, value(&S::serialPort)},
        {"OPCOES/SalvarImagemCaptura", true, &TInfosVK::SaveCaptureImage, value(&S::saveCaptureImage)},
        {"OPCOES/MapaPadraoNovoExame", true, &TInfosVK::DefaultNewExamMap, value(&S::defaultNewExamMap)},
        {"OPCOES/TIPOCERATOMETRIA", true, &TInfosVK::KeratometryType, value(&S::keratometryType)},
        {"OPCOES/sImagemCentral", true, &TInfosVK::SaveCentralImage, value(&S::saveCentralImage)},
        {"OPCOES/sImagemLateral", true, &TInfosVK::SaveLateralImage, value(&S::saveLateralImage)},
        {"OPCOES/QualidadeImagem", true, &TInfosVK::ImageQuality, value(&S::imageQuality)},
        {"OPCOES/IDIOMA", true, &TInfosVK::Language, value(&S::language)},
        {"OPCOES/TVLCENTRAL", true, &TInfosVK::ScanToleranceCentral, value(&S::scanToleranceCentral)},
        {"OPCOES/TINCREMENTO", true, &TInfosVK::ScanToleranceStep, value(&S::scanToleranceStep)},
        {"OPCOES/AUTOPCAPTURA", true, &TInfosVK::AutoCapture, value(&S::autoCapture)},
        {"OPCOES/DELAYAUTOPCAPTURA", true, &TInfosVK::AutoCaptureDelay, value(&S::autoCaptureDelay_ms)},
        {"OPCOES/PASSOMOTORX", false, &TInfosVK::MotorStepX, value(&S::motorStepX)},
        {"OPCOES/PASSOMOTORY", false, &TInfosVK::MotorStepY, value(&S::motorStepY)},
        {"OPCOES/TIPOCALIBRADOR", false, &TInfosVK::CalibratorType, value(&S::calibratorType)},
        {"MAPA/EXIBEGRADE", true, &TInfosVK::ShowGrid, value(&S::showGrid)},
        {"MAPA/ELEVACAODESLOCADA", true, &TInfosVK::ShiftedElevation, value(&S::shiftedElevation)},
        {"MAPA/EXIBECERATOMETRIAPONTUAL", true, &TInfosVK::ShowPointKeratometry,
         value(&S::showPointKeratometry)},
        {"MAPA/CORCERATOMETRIAPONTUAL", true, &TInfosVK::PointKeratometryColour,
         value(&S::pointKeratometryColour)},
    };
    return table;
}

/// Reads the chosen fields' values first, so that one that fails to convert changes nothing
/// (strict, errors null: the error propagates) or, best effort, is collected and gives 0.
std::vector<std::pair<const DeviceField*, QVariant>> readFields(const S& s, bool preferencesOnly,
                                                                QStringList* errors)
{
    std::vector<std::pair<const DeviceField*, QVariant>> out;
    for (const DeviceField& f : deviceFields()) {
        if (preferencesOnly && !f.preference)
            continue;
        QVariant v;
        if (!errors) {
            v = f.read(s);
        } else {
            try {
                v = f.read(s);
            } catch (const EConvertError& e) {
                errors->append(e.text());
            }
        }
        out.emplace_back(&f, v);
    }
    return out;
}

/// Writes the values into d; texts go through `text` (the publish's own store, or the
/// per-field one of setDeviceText).
void writeFields(TInfosVK& d, const std::vector<std::pair<const DeviceField*, QVariant>>& values,
                 const std::function<void(const char*& field, const QString& text)>& text)
{
    for (const auto& [f, v] : values) {
        std::visit(
            [&, &v = v](auto member) {
                using T = std::remove_reference_t<decltype(d.*member)>;
                if constexpr (std::is_same_v<T, const char*>)
                    text(d.*member, v.toString());
                else if constexpr (std::is_same_v<T, double>)
                    d.*member = v.toDouble();
                else
                    d.*member = static_cast<T>(v.toLongLong());
            },
            f->field);
    }
}

void publish(const TBIniSettings& s, QStringList* errors)
{
    // Built aside and swapped in at the end, so a setting that fails to convert leaves the records
    // the modules read whole.
    TextStore texts;
    const auto values = readFields(s, false, errors);
    TInfosVK d{};
    d.ModelType = DeviceInfo.ModelType;
    d.RingCount = DeviceInfo.RingCount;
    writeFields(d, values, [&](const char*& field, const QString& t) { field = texts.add(t); });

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

void PublishPreferences(const TBIniSettings& settings)
{
    const auto values = readFields(settings, true, nullptr);
    writeFields(DeviceInfo, values,
                [](const char*& field, const QString& text) { setDeviceText(field, text); });
}

} // namespace lumetra
