#pragma once
/// \file
/// TBIniSettings: the one object through which the settings file (VK1200.ini) is read and written.
///
/// Every key is read into a cache by the loads; the read accessors answer from the cache. Failure
/// behaviour of the accessors, stated once here:
/// - Text accessors never fail. A key missing from the file yields the text
///   "Erro no parâmetro: SECTION ->  KEY" (note the two blanks after "->").
/// - Accessors marked **converts** convert the cached text on every call and throw
///   lumetra::EConvertError, whose text quotes the offending value, when it is not a number. So a
///   bad value in the file fails where it is used, not at the load.
/// - Accessors marked **fallback** never fail: the load showed the key's message (caption "ERRO")
///   and cached the fallback value.
/// - Flags never fail; their rule for a missing key is given per accessor.
/// Before any load the cache is empty: text accessors answer "", flags false, numbers 0, and the
/// converting accessors throw.
///
/// Only the GUI thread uses the object. Each read and write opens and closes the file.

#include <QString>

#include <cstdint>

namespace lumetra {

/// The application title the main program runs under; it selects "VK1200.ini".
inline constexpr char kApplicationTitle[] = "VK1200PXR";

/// Ranges of the instrument values (mm per image unit; working distance in mm).
inline constexpr double kMinCorrectionFactor = 0.001;
inline constexpr double kMaxCorrectionFactor = 1.0;
inline constexpr double kMinZ0 = 1.0;
inline constexpr double kMaxZ0 = 1000.0;

class TBIniSettings
{
public:
    /// Empty cache; no file access.
    TBIniSettings() = default;

    // ---- file name -------------------------------------------------------------------------

    /// Full path of the settings file: "VK1200.ini" when the application title contains "1200",
    /// else "VK1400.ini", in the program directory. A file name set with setFileNameOverride wins.
    QString FileName() const;
    /// The title the name rule looks at; default kApplicationTitle ("VK1200PXR").
    void setApplicationTitle(const QString& title) { m_title = title; }
    QString applicationTitle() const { return m_title; }
    /// The directory the file lies in; default the directory of the running executable.
    void setProgramDir(const QString& dir) { m_programDir = dir; }
    QString programDir() const;
    /// Uses this exact file instead of the name rule (lumetra-cli --ini FILE); empty restores the rule.
    void setFileNameOverride(const QString& path) { m_fileNameOverride = path; }

    // ---- loads -------------------------------------------------------------------------------

    /// Reads every key in the fixed order of the file layout. Throws EConvertError when CAMERA/BRILHO
    /// or CAMERA/CONTRASTE is not an integer: the load stops there and the keys after it keep their
    /// previous cached values. Returns true otherwise. The model code is not used.
    bool LoadAll(std::uint8_t modelCode = 1);
    /// Re-reads the preference keys the tools window saves.
    bool LoadPreferences(std::uint8_t modelCode = 1);
    /// Re-reads BRILHO, CONTRASTE, ULTIMACALIB, TIPOCALIBRADOR (calibration). Throws like LoadAll.
    bool LoadCameraCalibration(std::uint8_t modelCode = 1);

    /// One read of section/key from fileName. kind "Int": the integer as decimal text (1 when the key
    /// is missing or not an integer); "Str": the text, or "Erro no parâmetro: SECTION ->  KEY" when
    /// missing; "Bool": "True" or "False" (0 false, other integers true, missing or not an integer
    /// true). Any other kind answers an empty text.
    QString ReadValue(const QString& fileName, const QString& kind, const QString& section,
                      const QString& key) const;
    /// kind "Str" writes text, "Bool" writes "1" or "0" from flag, any other kind writes nothing;
    /// then OPCOES/DICAS is read again into the cache. Other cached values are not refreshed.
    /// When the file cannot be written, shows "Não foi possível gravar o arquivo de configurações"
    /// (caption "ERRO") and returns false; the file is then unchanged.
    bool WriteValue(const QString& kind, const QString& section, const QString& key, const QString& text,
                    bool flag = false);

    /// The values start-up needs whole: every value the published records convert, and the
    /// instrument values of the map computation within their ranges (TipoCone 1..4,
    /// FatorCorrecao kMinCorrectionFactor..kMaxCorrectionFactor, Z0 kMinZ0..kMaxZ0). Empty
    /// when all are good, else the message of the first bad one, naming its key, section and
    /// file. Reads only the cache.
    QString CheckValues() const;
    /// The data directories of [DIRETORIOS]: each present and absolute, else the message naming
    /// the key (empty when all are usable). Part of CheckValues().
    QString CheckDirectories() const;
    /// Whether the settings file can be read as settings at all: a directory, an unreadable,
    /// empty or non-text file (UTF-16, binary) gives the message naming the file and what is
    /// wrong with it; empty when it is a readable text file. A missing file says so too.
    QString CheckFile() const;

    // ---- VK ------------------------------------------------------------------------------------
    QString version() const { return m_versao; } ///< VK/Versao
    QString date() const { return m_data; }      ///< VK/Data
    int modelType() const;                       ///< VK/TIPO, converts
    QString modelTypeText() const { return m_tipo; }
    /// VK/TipoCone, fallback "4": "1" = 16 (cone pequeno), "2" = 16 (cone grande),
    /// "3" = 32 (1a versao), "4" = 32 (atual).
    QString coneType() const { return m_tipoCone; }
    double correctionFactor() const; ///< VK/FatorCorrecao, mm per image unit, converts
    double z0() const;               ///< VK/Z0, converts

    // ---- DIRETORIOS (directories without a trailing "/") ----------------------------------------
    QString rootDir() const { return m_dirct; }          ///< DIRCT
    QString examsDir() const { return m_exames; }        ///< EXAMES
    QString databaseDir() const { return m_bancoDados; } ///< BANCODADOS
    QString examplesDir() const { return m_exemplos; }   ///< EXEMPLOS
    QString reportsDir() const { return m_laudos; }      ///< LAUDOS
    /// rootDir() + "/Calibração/" (ends with "/").
    QString calibrationDir() const;

    // ---- MODULOS ----------------------------------------------------------------------------------
    QString captureModule() const { return m_digitalizacao; }             ///< DIGITALIZACAO
    QString orthoCaptureModule() const { return m_digitalizacaoOrto; }    ///< DIGITALIZACAO_ORTO
    QString processingModule() const { return m_processamento; }          ///< PROCESSAMENTO
    QString orthoProcessingModule() const { return m_processamentoOrto; } ///< PROCESSAMENTO_ORTO
    QString mapModulesDir() const { return m_dirMapas; }                  ///< DIRMAPAS
    /// ULTIMACALIB: "dd/MM/yyyy HH:mm:ss" text of the last calibration (may be empty).
    QString lastCalibration() const { return m_ultimaCalib; }
    QString modulesAuto() const { return m_modulosAuto; } ///< MODULOS/AUTO (unused)

    // ---- BACKUP -----------------------------------------------------------------------------------
    QString backupModule() const { return m_backupModulo; } ///< MODULO
    /// AUTO as an 8-bit value (257 -> 1): 0 off, 1 by elapsed time, 2 by pending exams. Converts.
    std::uint8_t backupMode() const;
    int backupInterval() const;     ///< AUTO_OP1_1, converts
    int backupIntervalUnit() const; ///< AUTO_OP1_2: 0 days, 1 months; converts
    int backupPendingLimit() const; ///< AUTO_OP2 (up to 10000 exams), converts

    // ---- OPCOES -----------------------------------------------------------------------------------
    bool showTips() const { return m_dicas; }                       ///< DICAS (Bool; missing -> true)
    bool saveCaptureImage() const { return m_salvarImagemCaptura; } ///< SalvarImagemCaptura (Bool)
    bool saveCentralImage() const { return m_sImagemCentral; }      ///< sImagemCentral (Bool)
    bool saveLateralImage() const { return m_sImagemLateral; }      ///< sImagemLateral (Bool)
    /// QualidadeImagem as cached (an integer text; fallback "50").
    QString imageQualityText() const { return m_qualidadeImagem; }
    /// QualidadeImagem as a JPEG quality in percent; converts (only fails before a load).
    int imageQuality() const;
    QString defaultNewExamMap() const { return m_mapaPadraoNovoExame; } ///< MapaPadraoNovoExame
    QString treeViewNodes() const { return m_treeViewNodes; }           ///< TreeViewNodes (unused)
    bool autoMapIncrement() const
    {
        return m_autoIncMap == QLatin1String("1");
    }                            ///< AUTOINCMAP: true only for "1"
    double mapIncrement() const; ///< INCMAP, converts
    bool autoMiniMap() const
    {
        return m_autoMiniMapa != QLatin1String("0");
    }                                                                    ///< AUTOMINIMAPA: true unless "0"
    bool autoExam() const { return m_autoExame != QLatin1String("0"); }  ///< AUTOEXAME: true unless "0"
    bool autoRings() const { return m_autoAneis != QLatin1String("0"); } ///< AUTOANEIS: true unless "0"
    int confidenceIndex() const;                                         ///< INDICECONF, percent, converts
    QString keratometryType() const { return m_tipoCeratometria; }       ///< TIPOCERATOMETRIA
    QString language() const { return m_idioma; }                        ///< IDIOMA
    /// TVLCENTRAL, fallback 8 for cone types above 2, else 16.
    std::int32_t scanToleranceCentral() const { return m_tvlCentral; }
    std::int32_t scanToleranceStep() const { return m_tIncremento; } ///< TINCREMENTO, fallback 2
    bool autoCapture() const { return m_autoPCaptura; }              ///< AUTOPCAPTURA (Bool)
    std::int32_t autoCaptureDelay_ms() const
    {
        return m_delayAutoPCaptura;
    }                                                                ///< DELAYAUTOPCAPTURA, fallback 500
    QString motorStepX() const { return m_passoMotorX; }             ///< PASSOMOTORX
    QString motorStepY() const { return m_passoMotorY; }             ///< PASSOMOTORY
    std::uint8_t calibratorType() const { return m_tipoCalibrador; } ///< TIPOCALIBRADOR, fallback 1
    bool showMapIndex() const { return m_exibirIndiceMapa; }         ///< EXIBIRINDICEMAPA (Bool, unused)

    // ---- CLINICA ----------------------------------------------------------------------------------
    QString clinicName() const { return m_nome; }                         ///< NOME
    QString clinicAddress() const { return m_endereco; }                  ///< ENDERECO
    QString clinicCityState() const { return m_cidadeEst; }               ///< CidadeEst
    QString clinicPhone() const { return m_telefone; }                    ///< TELEFONE
    bool printClinicData() const { return m_opt1 == QLatin1String("1"); } ///< OPT1: true only for "1"
    bool printDoctorName() const { return m_opt2 == QLatin1String("1"); } ///< OPT2: true only for "1"
    bool printClinicLogo() const { return m_opt3 == QLatin1String("1"); } ///< OPT3: true only for "1"
    QString activeDoctor() const { return m_medicoAtivo; }                ///< MEDICOATIVO
    QString activePatient() const { return m_pacienteAtivo; }             ///< PACIENTEATIVO

    // ---- CAMERA -----------------------------------------------------------------------------------
    std::int32_t brightness() const { return m_brilho; }           ///< BRILHO, converted during the load
    std::int32_t contrast() const { return m_contraste; }          ///< CONTRASTE, converted during the load
    QString brightnessText() const { return m_brilhoText; }        ///< brightness as decimal text
    QString contrastText() const { return m_contrasteText; }       ///< contrast as decimal text
    int centralCamera() const;                                     ///< CAMERACENTRAL, converts
    int lateralCamera() const;                                     ///< CAMERALATERAL, converts
    QString centralConnector() const { return m_conectorCentral; } ///< CONECTORCENTRAL
    QString rightConnector() const { return m_conectorLateralD; }  ///< CONECTORLATERALD
    QString leftConnector() const { return m_conectorLateralS; }   ///< CONECTORLATERALS

    // ---- SERIAL / MAPA ----------------------------------------------------------------------------
    QString serialPort() const { return m_com; } ///< SERIAL/COM
    /// EXIBEGRADE: true when the value is 1; missing or not an integer -> true after a message.
    bool showGrid() const { return m_exibeGrade; }
    /// EXIBECERATOMETRIAPONTUAL: true when 1; missing or not an integer -> false after a message.
    bool showPointKeratometry() const { return m_exibeCeratometriaPontual; }
    /// ELEVACAODESLOCADA: true when 1 (the elevation map counted from its lowest point, as
    /// earlier versions drew it); missing or anything else -> false (about the best-fit sphere).
    bool shiftedElevation() const { return m_elevacaoDeslocada; }
    /// CORCERATOMETRIAPONTUAL: the colour name; "Preta" when missing or longer than 8 characters.
    QString pointKeratometryColour() const { return m_corCeratometriaPontual; }

private:
    /// " (chave KEY da seção [SECTION] do arquivo de configurações PATH)".
    QString whereKey(const char* section, const char* key) const;
    /// strToInt / strToFloat whose conversion error also names the key, section and file.
    int intKey(const QString& text, const char* section, const char* key) const;
    double floatKey(const QString& text, const char* section, const char* key) const;
    QString readStr(const QString& section, const QString& key) const;
    bool readBoolKey(const QString& section, const QString& key) const;
    /// Integer read of a key that has a fallback: on failure shows the message and answers fallback.
    std::int32_t readWithFallback(const QString& section, const QString& key, std::int32_t fallback,
                                  const QString& message) const;
    /// Text that must be an integer: on failure shows the message and answers fallback.
    QString readIntegerText(const QString& section, const QString& key, const QString& fallback,
                            const QString& message) const;
    void loadBrightnessContrast();
    void loadClinicData();
    /// TIPOCERATOMETRIA, QualidadeImagem, IDIOMA, TVLCENTRAL, TINCREMENTO, AUTOPCAPTURA, DELAYAUTOPCAPTURA.
    void loadCaptureOptions();
    void loadCalibratorType();
    void loadMapOptions();

    QString m_title = QString::fromLatin1(kApplicationTitle);
    QString m_programDir;
    QString m_fileNameOverride;

    QString m_versao, m_data, m_tipo, m_tipoCone, m_fatorCorrecao, m_z0;
    QString m_dirct, m_exames, m_bancoDados, m_exemplos, m_laudos;
    QString m_digitalizacao, m_digitalizacaoOrto, m_processamento, m_processamentoOrto, m_dirMapas,
        m_ultimaCalib, m_modulosAuto;
    QString m_backupModulo, m_backupAuto, m_backupOp11, m_backupOp12, m_backupOp2;
    bool m_dicas = false, m_salvarImagemCaptura = false, m_sImagemCentral = false, m_sImagemLateral = false;
    QString m_qualidadeImagem, m_mapaPadraoNovoExame, m_treeViewNodes, m_autoIncMap, m_incMap, m_autoMiniMapa,
        m_autoExame, m_autoAneis, m_indiceConf, m_tipoCeratometria, m_idioma;
    std::int32_t m_tvlCentral = 0, m_tIncremento = 0, m_delayAutoPCaptura = 0;
    bool m_autoPCaptura = false, m_exibirIndiceMapa = false;
    QString m_passoMotorX, m_passoMotorY;
    std::uint8_t m_tipoCalibrador = 0;
    QString m_nome, m_endereco, m_cidadeEst, m_telefone, m_opt1, m_opt2, m_opt3, m_medicoAtivo,
        m_pacienteAtivo;
    std::int32_t m_brilho = 0, m_contraste = 0;
    QString m_brilhoText, m_contrasteText, m_cameraCentral, m_cameraLateral, m_conectorCentral,
        m_conectorLateralD, m_conectorLateralS;
    QString m_com;
    bool m_exibeGrade = false, m_exibeCeratometriaPontual = false, m_elevacaoDeslocada = false;
    QString m_corCeratometriaPontual;
};

} // namespace lumetra
