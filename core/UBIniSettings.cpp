#include "UBIniSettings.h"

#include "ConvertError.h"
#include "IniFile.h"
#include "MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumetra {

namespace {

const QString kErro = QStringLiteral("ERRO");

const QString kMsgConeType =
    QStringLiteral("Erro ao carregar o tipo do cone! O tipo 4 será definido.\n\r"
                   "Favor entrar em contato com nosso suporte técnico - 0800 555 0199.");
const QString kMsgImageQuality =
    QStringLiteral("Erro ao carregar padrão de qualidade da imagem! O valor 50% será definido.");
const QString kMsgScanCentral =
    QStringLiteral("Erro ao carregar valor central de tolerância de varredura!\n\r"
                   "O valor será definido de acordo com o tipo de cone utilizado pelo aparelho.");
const QString kMsgScanStep = QStringLiteral(
    "Erro ao carregar valor do incremento da tolerância de varredura! O valor 2 será definido.");
const QString kMsgCaptureDelay =
    QStringLiteral("Erro ao carregar delay de captura! O valor 500 ms será definido.");
const QString kMsgCalibrator =
    QStringLiteral("Erro ao carregar tipo de calibrador! O valor 1 será definido.");
const QString kMsgGrid = QStringLiteral("Erro ao carregar exibição da grade! O valor'True'será definido.");
const QString kMsgPointKeratometry =
    QStringLiteral("Erro ao carregar exibição da ceratometria pontual! O valor'False'será definido.");
const QString kMsgWriteFailed = QStringLiteral("Não foi possível gravar o arquivo de configurações:\n%1");

const QString kVK = QStringLiteral("VK");
const QString kDiretorios = QStringLiteral("DIRETORIOS");
const QString kModulos = QStringLiteral("MODULOS");
const QString kBackup = QStringLiteral("BACKUP");
const QString kOpcoes = QStringLiteral("OPCOES");
const QString kClinica = QStringLiteral("CLINICA");
const QString kCamera = QStringLiteral("CAMERA");
const QString kSerial = QStringLiteral("SERIAL");
const QString kMapa = QStringLiteral("MAPA");

void errorMessage(const QString& text)
{
    showMessage(text, kErro, MsgButtons::Ok, MsgIcon::Error);
}

} // namespace

QString TBIniSettings::programDir() const
{
    if (!m_programDir.isEmpty())
        return m_programDir;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString TBIniSettings::FileName() const
{
    if (!m_fileNameOverride.isEmpty())
        return m_fileNameOverride;
    const QString name =
        m_title.contains(QLatin1String("1200")) ? QStringLiteral("VK1200.ini") : QStringLiteral("VK1400.ini");
    return QDir(programDir()).filePath(name);
}

QString TBIniSettings::ReadValue(const QString& fileName, const QString& kind, const QString& section,
                                 const QString& key) const
{
    const IniFile ini(fileName);
    if (kind == QLatin1String("Int"))
        return QString::number(ini.readInteger(section, key, 1));
    if (kind == QLatin1String("Str"))
        return ini.readString(
            section, key, QStringLiteral("Erro no parâmetro: ") + section + QStringLiteral(" ->  ") + key);
    if (kind == QLatin1String("Bool"))
        return ini.readBool(section, key, true) ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
}

QString TBIniSettings::readStr(const QString& section, const QString& key) const
{
    return ReadValue(FileName(), QStringLiteral("Str"), section, key);
}

bool TBIniSettings::readBoolKey(const QString& section, const QString& key) const
{
    return ReadValue(FileName(), QStringLiteral("Bool"), section, key) == QLatin1String("True");
}

std::int32_t TBIniSettings::readWithFallback(const QString& section, const QString& key,
                                             std::int32_t fallback, const QString& message) const
{
    int value = 0;
    if (tryStrToInt(readStr(section, key), value))
        return value;
    errorMessage(message);
    return fallback;
}

QString TBIniSettings::readIntegerText(const QString& section, const QString& key, const QString& fallback,
                                       const QString& message) const
{
    const QString text = readStr(section, key);
    int value = 0;
    if (tryStrToInt(text, value))
        return text;
    errorMessage(message);
    return fallback;
}

bool TBIniSettings::WriteValue(const QString& kind, const QString& section, const QString& key,
                               const QString& text, bool flag)
{
    IniFile ini(FileName());
    bool ok = true;
    if (kind == QLatin1String("Str"))
        ok = ini.writeString(section, key, text);
    else if (kind == QLatin1String("Bool"))
        ok = ini.writeBool(section, key, flag);
    if (!ok)
        errorMessage(kMsgWriteFailed.arg(FileName()));
    m_dicas = readBoolKey(kOpcoes, QStringLiteral("DICAS"));
    return ok;
}

// ---- loads ------------------------------------------------------------------------------------

void TBIniSettings::loadBrightnessContrast()
{
    // Converted here, not on access: the camera modules get numbers, and a bad value must stop
    // the load rather than reach them.
    m_brilho = intKey(readStr(kCamera, QStringLiteral("BRILHO")), "CAMERA", "BRILHO");
    m_contraste = intKey(readStr(kCamera, QStringLiteral("CONTRASTE")), "CAMERA", "CONTRASTE");
}

void TBIniSettings::loadClinicData()
{
    m_nome = readStr(kClinica, QStringLiteral("NOME"));
    m_endereco = readStr(kClinica, QStringLiteral("ENDERECO"));
    m_cidadeEst = readStr(kClinica, QStringLiteral("CidadeEst"));
    m_telefone = readStr(kClinica, QStringLiteral("TELEFONE"));
    m_opt1 = readStr(kClinica, QStringLiteral("OPT1"));
    m_opt2 = readStr(kClinica, QStringLiteral("OPT2"));
    m_opt3 = readStr(kClinica, QStringLiteral("OPT3"));
}

void TBIniSettings::loadCaptureOptions()
{
    m_tipoCeratometria = readStr(kOpcoes, QStringLiteral("TIPOCERATOMETRIA"));
    m_qualidadeImagem =
        readIntegerText(kOpcoes, QStringLiteral("QualidadeImagem"), QStringLiteral("50"), kMsgImageQuality);
    m_idioma = readStr(kOpcoes, QStringLiteral("IDIOMA"));
    int cone = 4;
    tryStrToInt(m_tipoCone, cone);
    m_tvlCentral =
        readWithFallback(kOpcoes, QStringLiteral("TVLCENTRAL"), cone > 2 ? 8 : 16, kMsgScanCentral);
    m_tIncremento = readWithFallback(kOpcoes, QStringLiteral("TINCREMENTO"), 2, kMsgScanStep);
    m_autoPCaptura = readBoolKey(kOpcoes, QStringLiteral("AUTOPCAPTURA"));
    m_delayAutoPCaptura =
        readWithFallback(kOpcoes, QStringLiteral("DELAYAUTOPCAPTURA"), 500, kMsgCaptureDelay);
}

void TBIniSettings::loadCalibratorType()
{
    m_tipoCalibrador = static_cast<std::uint8_t>(
        readWithFallback(kOpcoes, QStringLiteral("TIPOCALIBRADOR"), 1, kMsgCalibrator));
}

void TBIniSettings::loadMapOptions()
{
    int value = 0;
    if (tryStrToInt(readStr(kMapa, QStringLiteral("EXIBEGRADE")), value)) {
        m_exibeGrade = value == 1;
    } else {
        errorMessage(kMsgGrid);
        m_exibeGrade = true;
    }
    if (tryStrToInt(readStr(kMapa, QStringLiteral("EXIBECERATOMETRIAPONTUAL")), value)) {
        m_exibeCeratometriaPontual = value == 1;
    } else {
        errorMessage(kMsgPointKeratometry);
        m_exibeCeratometriaPontual = false;
    }
    // A settings file of an earlier version has no such key: the elevation about the sphere.
    m_elevacaoDeslocada =
        tryStrToInt(readStr(kMapa, QStringLiteral("ELEVACAODESLOCADA")), value) && value == 1;
    // The missing-key text is longer than 8 characters too, so a missing colour is "Preta" silently.
    const QString colour = readStr(kMapa, QStringLiteral("CORCERATOMETRIAPONTUAL"));
    m_corCeratometriaPontual = colour.size() <= 8 ? colour : QStringLiteral("Preta");
}

bool TBIniSettings::LoadAll(std::uint8_t)
{
    m_versao = readStr(kVK, QStringLiteral("Versao"));
    m_data = readStr(kVK, QStringLiteral("Data"));
    m_tipo = readStr(kVK, QStringLiteral("Tipo"));
    m_tipoCone = readIntegerText(kVK, QStringLiteral("TipoCone"), QStringLiteral("4"), kMsgConeType);
    m_fatorCorrecao = readStr(kVK, QStringLiteral("FatorCorrecao"));
    m_z0 = readStr(kVK, QStringLiteral("Z0"));

    m_dirct = readStr(kDiretorios, QStringLiteral("DIRCT"));
    m_exames = readStr(kDiretorios, QStringLiteral("EXAMES"));
    m_bancoDados = readStr(kDiretorios, QStringLiteral("BANCODADOS"));
    m_exemplos = readStr(kDiretorios, QStringLiteral("EXEMPLOS"));
    m_laudos = readStr(kDiretorios, QStringLiteral("LAUDOS"));

    m_digitalizacao = readStr(kModulos, QStringLiteral("DIGITALIZACAO"));
    m_digitalizacaoOrto = readStr(kModulos, QStringLiteral("DIGITALIZACAO_ORTO"));
    m_processamento = readStr(kModulos, QStringLiteral("PROCESSAMENTO"));
    m_processamentoOrto = readStr(kModulos, QStringLiteral("PROCESSAMENTO_ORTO"));
    m_dirMapas = readStr(kModulos, QStringLiteral("DIRMAPAS"));
    m_ultimaCalib = readStr(kModulos, QStringLiteral("ULTIMACALIB"));
    m_modulosAuto = readStr(kModulos, QStringLiteral("AUTO"));

    m_backupModulo = readStr(kBackup, QStringLiteral("MODULO"));
    m_backupAuto = readStr(kBackup, QStringLiteral("AUTO"));
    m_backupOp11 = readStr(kBackup, QStringLiteral("AUTO_OP1_1"));
    m_backupOp12 = readStr(kBackup, QStringLiteral("AUTO_OP1_2"));
    m_backupOp2 = readStr(kBackup, QStringLiteral("AUTO_OP2"));

    m_dicas = readBoolKey(kOpcoes, QStringLiteral("DICAS"));
    m_salvarImagemCaptura = readBoolKey(kOpcoes, QStringLiteral("SalvarImagemCaptura"));
    m_sImagemCentral = readBoolKey(kOpcoes, QStringLiteral("sImagemCentral"));
    m_sImagemLateral = readBoolKey(kOpcoes, QStringLiteral("sImagemLateral"));
    m_mapaPadraoNovoExame = readStr(kOpcoes, QStringLiteral("MapaPadraoNovoExame"));
    m_treeViewNodes = readStr(kOpcoes, QStringLiteral("TreeViewNodes"));
    m_autoIncMap = readStr(kOpcoes, QStringLiteral("AUTOINCMAP"));
    m_incMap = readStr(kOpcoes, QStringLiteral("INCMAP"));
    m_autoAneis = readStr(kOpcoes, QStringLiteral("AUTOANEIS"));
    m_autoMiniMapa = readStr(kOpcoes, QStringLiteral("AUTOMINIMAPA"));
    m_autoExame = readStr(kOpcoes, QStringLiteral("AUTOEXAME"));
    m_indiceConf = readStr(kOpcoes, QStringLiteral("INDICECONF"));

    loadClinicData();

    loadBrightnessContrast();
    m_cameraCentral = readStr(kCamera, QStringLiteral("CAMERACENTRAL"));
    m_cameraLateral = readStr(kCamera, QStringLiteral("CAMERALATERAL"));
    m_conectorCentral = readStr(kCamera, QStringLiteral("CONECTORCENTRAL"));
    m_conectorLateralD = readStr(kCamera, QStringLiteral("CONECTORLATERALD"));
    m_conectorLateralS = readStr(kCamera, QStringLiteral("CONECTORLATERALS"));

    m_com = readStr(kSerial, QStringLiteral("COM"));

    m_brilhoText = QString::number(m_brilho);
    m_contrasteText = QString::number(m_contraste);

    m_medicoAtivo = readStr(kClinica, QStringLiteral("MEDICOATIVO"));
    m_pacienteAtivo = readStr(kClinica, QStringLiteral("PACIENTEATIVO"));

    loadCaptureOptions();
    m_passoMotorX = readStr(kOpcoes, QStringLiteral("PASSOMOTORX"));
    m_passoMotorY = readStr(kOpcoes, QStringLiteral("PASSOMOTORY"));
    loadCalibratorType();
    m_exibirIndiceMapa = readBoolKey(kOpcoes, QStringLiteral("EXIBIRINDICEMAPA"));

    loadMapOptions();
    return true;
}

bool TBIniSettings::LoadPreferences(std::uint8_t)
{
    m_treeViewNodes = readStr(kOpcoes, QStringLiteral("TreeViewNodes"));
    m_autoIncMap = readStr(kOpcoes, QStringLiteral("AUTOINCMAP"));
    m_incMap = readStr(kOpcoes, QStringLiteral("INCMAP"));
    m_autoAneis = readStr(kOpcoes, QStringLiteral("AUTOANEIS"));
    m_autoExame = readStr(kOpcoes, QStringLiteral("AUTOEXAME"));
    m_indiceConf = readStr(kOpcoes, QStringLiteral("INDICECONF"));
    m_salvarImagemCaptura = readBoolKey(kOpcoes, QStringLiteral("SalvarImagemCaptura"));
    m_sImagemCentral = readBoolKey(kOpcoes, QStringLiteral("sImagemCentral"));
    m_sImagemLateral = readBoolKey(kOpcoes, QStringLiteral("sImagemLateral"));
    m_mapaPadraoNovoExame = readStr(kOpcoes, QStringLiteral("MapaPadraoNovoExame"));

    loadClinicData();

    loadCaptureOptions();
    m_exibirIndiceMapa = readBoolKey(kOpcoes, QStringLiteral("EXIBIRINDICEMAPA"));

    loadMapOptions();
    return true;
}

bool TBIniSettings::LoadCameraCalibration(std::uint8_t)
{
    loadBrightnessContrast();
    m_brilhoText = QString::number(m_brilho);
    m_contrasteText = QString::number(m_contraste);
    m_ultimaCalib = readStr(kModulos, QStringLiteral("ULTIMACALIB"));
    loadCalibratorType();
    return true;
}

// ---- converting accessors -----------------------------------------------------------------------

QString TBIniSettings::whereKey(const char* section, const char* key) const
{
    return QStringLiteral(" (chave %1 da seção [%2] do arquivo de configurações %3)")
        .arg(QLatin1String(key), QLatin1String(section), QDir::toNativeSeparators(FileName()));
}

int TBIniSettings::intKey(const QString& text, const char* section, const char* key) const
{
    try {
        return strToInt(text);
    } catch (const EConvertError& e) {
        // The value is quoted first, as the conversion error always has it; then where it is.
        throw EConvertError(e.text() + whereKey(section, key));
    }
}

double TBIniSettings::floatKey(const QString& text, const char* section, const char* key) const
{
    try {
        return strToFloat(text);
    } catch (const EConvertError& e) {
        throw EConvertError(e.text() + whereKey(section, key));
    }
}

int TBIniSettings::modelType() const
{
    return intKey(m_tipo, "VK", "TIPO");
}
double TBIniSettings::correctionFactor() const
{
    return floatKey(m_fatorCorrecao, "VK", "FatorCorrecao");
}
double TBIniSettings::z0() const
{
    return floatKey(m_z0, "VK", "Z0");
}
QString TBIniSettings::calibrationDir() const
{
    return m_dirct + QStringLiteral("/Calibração/");
}
// The mode is a byte: a value above 255 wraps as it always has.
std::uint8_t TBIniSettings::backupMode() const
{
    return static_cast<std::uint8_t>(intKey(m_backupAuto, "BACKUP", "AUTO"));
}
int TBIniSettings::backupInterval() const
{
    return intKey(m_backupOp11, "BACKUP", "AUTO_OP1_1");
}
int TBIniSettings::backupIntervalUnit() const
{
    return intKey(m_backupOp12, "BACKUP", "AUTO_OP1_2");
}
// A pending-exam count of 256 or more must not wrap to a small number (a backup at every start).
int TBIniSettings::backupPendingLimit() const
{
    return intKey(m_backupOp2, "BACKUP", "AUTO_OP2");
}
int TBIniSettings::imageQuality() const
{
    return intKey(m_qualidadeImagem, "OPCOES", "QualidadeImagem");
}
double TBIniSettings::mapIncrement() const
{
    return floatKey(m_incMap, "OPCOES", "INCMAP");
}
int TBIniSettings::confidenceIndex() const
{
    return intKey(m_indiceConf, "OPCOES", "INDICECONF");
}
int TBIniSettings::centralCamera() const
{
    return intKey(m_cameraCentral, "CAMERA", "CAMERACENTRAL");
}
int TBIniSettings::lateralCamera() const
{
    return intKey(m_cameraLateral, "CAMERA", "CAMERALATERAL");
}

QString TBIniSettings::CheckValues() const
{
    try {
        // Every value the published records convert, in the order they are published.
        (void)correctionFactor();
        (void)z0();
        (void)mapIncrement();
        (void)confidenceIndex();
        (void)backupMode();
        (void)backupInterval();
        (void)backupIntervalUnit();
        (void)backupPendingLimit();
        (void)centralCamera();
        (void)lateralCamera();
        (void)imageQuality();
    } catch (const EConvertError& e) {
        return e.text();
    }
    // The instrument values the maps are computed with: a value outside these ranges is a
    // damaged file, and every map would be wrong without looking wrong.
    auto outside = [this](const char* section, const char* key, const QString& value, const QString& range) {
        return QStringLiteral("O valor '%1' está fora da faixa permitida (%2)")
                   .arg(quotedExcerpt(value), range) +
               whereKey(section, key) + u'.';
    };
    int cone = 0;
    if (!tryStrToInt(m_tipoCone, cone) || cone < 1 || cone > 4)
        return outside("VK", "TipoCone", m_tipoCone, QStringLiteral("1 a 4"));
    const double factor = correctionFactor();
    if (!(factor >= kMinCorrectionFactor && factor <= kMaxCorrectionFactor))
        return outside("VK", "FatorCorrecao", m_fatorCorrecao,
                       QStringLiteral("%1 a %2 mm").arg(kMinCorrectionFactor).arg(kMaxCorrectionFactor));
    const double z = z0();
    if (!(z >= kMinZ0 && z <= kMaxZ0))
        return outside("VK", "Z0", m_z0, QStringLiteral("%1 a %2 mm").arg(kMinZ0).arg(kMaxZ0));
    return CheckDirectories();
}

QString TBIniSettings::CheckDirectories() const
{
    // A missing key reads as its error text, a relative path resolves against whatever the
    // current directory is: either way exams would be written where nobody finds them again.
    const std::pair<const char*, const QString*> dirs[] = {
        {"DIRCT", &m_dirct},       {"EXAMES", &m_exames}, {"BANCODADOS", &m_bancoDados},
        {"EXEMPLOS", &m_exemplos}, {"LAUDOS", &m_laudos},
    };
    for (const auto& [key, value] : dirs) {
        if (value->startsWith(QStringLiteral("Erro no parâmetro: ")) || value->trimmed().isEmpty())
            return QStringLiteral("Falta a pasta de dados") + whereKey("DIRETORIOS", key) +
                   QStringLiteral(". Informe o caminho completo da pasta.");
        if (QDir::isRelativePath(*value))
            return QStringLiteral("A pasta de dados '%1' não é um caminho completo")
                       .arg(quotedExcerpt(*value)) +
                   whereKey("DIRETORIOS", key) + QStringLiteral(". Informe o caminho completo da pasta.");
    }
    return {};
}

QString TBIniSettings::CheckFile() const
{
    const QString shown = QDir::toNativeSeparators(FileName());
    const QFileInfo info(FileName());
    const QString fix = QStringLiteral(" Restaure o arquivo de configurações ou reinstale a estação.");
    if (!info.exists())
        return QStringLiteral("O arquivo de configurações %1 não foi encontrado.").arg(shown) + fix;
    if (info.isDir())
        return QStringLiteral("O arquivo de configurações %1 é uma pasta, não um arquivo.").arg(shown) + fix;
    QFile file(FileName());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo de configurações %1 não pôde ser lido (%2).")
                   .arg(shown, file.errorString()) +
               fix;
    const QByteArray head = file.read(64 * 1024);
    if (head.trimmed().isEmpty())
        return QStringLiteral("O arquivo de configurações %1 está vazio.").arg(shown) + fix;
    // Settings are lines of text: a NUL or another control character (other than tab and the
    // line ends) means UTF-16, a binary file or a damaged disk block.
    for (const char c : head) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7f)
            return QStringLiteral(
                       "O arquivo de configurações %1 não é um arquivo de texto (está danificado ou "
                       "foi gravado em outra codificação).")
                       .arg(shown) +
                   fix;
    }
    return {};
}

} // namespace lumetra
