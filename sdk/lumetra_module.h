/*
 * Lumetra measurement-module contract.
 *
 * The one header a module author builds against. It uses plain C types only and
 * includes nothing else of the system. All structures have the natural x86-64
 * layout; the static assertions at the end fix it, so a change of layout is a
 * compile error and not a silent incompatibility with modules already delivered.
 *
 * Text fields are pointers to NUL-terminated 8-bit (Windows-1252) text, or NULL
 * when the text is empty. They point into storage owned by the host that lives as
 * long as the record; a module reads them and never frees or keeps them.
 */
#ifndef LUMETRA_MODULE_H
#define LUMETRA_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Instrument model codes held in TInfosVK.ModelType. */
enum {
    LUMETRA_MODEL_VK1200 = 0,   /* 16 rings */
    LUMETRA_MODEL_VK1200PX = 1, /* 32 rings: the model the program runs as */
    LUMETRA_MODEL_VK1400 = 2,   /* 16 rings */
    LUMETRA_MODEL_OTHER = 3     /* 32 rings */
};

/*
 * Device information and preferences, filled from the settings file at start-up.
 * The host hands its address to every measurement module; modules read it in place.
 * Flags hold 0 or 1. Sections/keys of the settings file are given per field.
 */
typedef struct TInfosVK {
    uint8_t ModelType;              /* model code (see above); the program sets 1 */
    const char* ConeType;           /* VK/TipoCone: "1".."4" */
    double CorrectionFactor;        /* VK/FatorCorrecao: millimetres per image unit */
    double Z0;                      /* VK/Z0: working distance used with the cone data */
    double MapIncrement;            /* OPCOES/INCMAP: map colour-scale step, dioptres */
    double ConfidenceIndex;         /* OPCOES/INDICECONF: confidence threshold, percent */
    uint8_t AutoRings;              /* OPCOES/AUTOANEIS */
    uint8_t AutoMapIncrement;       /* OPCOES/AUTOINCMAP */
    uint8_t AutoMiniMap;            /* OPCOES/AUTOMINIMAPA */
    uint8_t AutoExam;               /* OPCOES/AUTOEXAME */
    uint8_t PrintClinicData;        /* CLINICA/OPT1 */
    uint8_t PrintDoctorName;        /* CLINICA/OPT2 */
    uint8_t PrintClinicLogo;        /* CLINICA/OPT3 */
    int32_t BackupMode;             /* BACKUP/AUTO: 0 off, 1 elapsed time, 2 pending exams */
    int32_t BackupInterval;         /* BACKUP/AUTO_OP1_1 */
    int32_t BackupIntervalUnit;     /* BACKUP/AUTO_OP1_2: 0 days, 1 months */
    int32_t BackupPendingLimit;     /* BACKUP/AUTO_OP2 */
    int32_t CentralCamera;          /* CAMERA/CAMERACENTRAL */
    int32_t LateralCamera;          /* CAMERA/CAMERALATERAL */
    int32_t Brightness;             /* CAMERA/BRILHO */
    int32_t Contrast;               /* CAMERA/CONTRASTE */
    const char* ActiveDoctor;       /* CLINICA/MEDICOATIVO */
    const char* ActivePatient;      /* CLINICA/PACIENTEATIVO */
    const char* ClinicName;         /* CLINICA/NOME */
    const char* ClinicAddress;      /* CLINICA/ENDERECO */
    const char* ClinicCityState;    /* CLINICA/CidadeEst */
    const char* ClinicPhone;        /* CLINICA/TELEFONE */
    const char* CentralConnector;   /* CAMERA/CONECTORCENTRAL */
    const char* LeftConnector;      /* CAMERA/CONECTORLATERALS */
    const char* RightConnector;     /* CAMERA/CONECTORLATERALD */
    const char* SerialPort;         /* SERIAL/COM */
    int32_t RingCount;              /* 16 or 32 */
    uint8_t SaveCaptureImage;       /* OPCOES/SalvarImagemCaptura */
    const char* DefaultNewExamMap;  /* OPCOES/MapaPadraoNovoExame */
    const char* KeratometryType;    /* OPCOES/TIPOCERATOMETRIA */
    uint8_t SaveCentralImage;       /* OPCOES/sImagemCentral */
    uint8_t SaveLateralImage;       /* OPCOES/sImagemLateral */
    int32_t ImageQuality;           /* OPCOES/QualidadeImagem: JPEG quality, percent */
    const char* Language;           /* OPCOES/IDIOMA */
    int32_t ScanToleranceCentral;   /* OPCOES/TVLCENTRAL */
    int32_t ScanToleranceStep;      /* OPCOES/TINCREMENTO */
    uint8_t AutoCapture;            /* OPCOES/AUTOPCAPTURA */
    int32_t AutoCaptureDelay;       /* OPCOES/DELAYAUTOPCAPTURA: milliseconds */
    const char* MotorStepX;         /* OPCOES/PASSOMOTORX */
    const char* MotorStepY;         /* OPCOES/PASSOMOTORY */
    uint8_t CalibratorType;         /* OPCOES/TIPOCALIBRADOR */
    uint8_t Reserved181;            /* always 0 */
    uint8_t ShowGrid;               /* MAPA/EXIBEGRADE */
    uint8_t ShowPointKeratometry;   /* MAPA/EXIBECERATOMETRIAPONTUAL */
    const char* PointKeratometryColour; /* MAPA/CORCERATOMETRIAPONTUAL: colour name */
} TInfosVK;

/*
 * Directories and module paths. Directory values carry no trailing "/";
 * CalibrationDir is RootDir + "/Calibração/" and so does end with "/".
 */
typedef struct TPathsVK {
    const char* RootDir;               /* DIRETORIOS/DIRCT */
    const char* DatabaseDir;           /* DIRETORIOS/BANCODADOS */
    const char* ExamsDir;              /* DIRETORIOS/EXAMES */
    const char* ExamplesDir;           /* DIRETORIOS/EXEMPLOS */
    const char* ReportsDir;            /* DIRETORIOS/LAUDOS */
    const char* CaptureModule;         /* MODULOS/DIGITALIZACAO */
    const char* ProcessingModule;      /* MODULOS/PROCESSAMENTO */
    const char* BackupModule;          /* BACKUP/MODULO */
    const char* MapModulesDir;         /* MODULOS/DIRMAPAS */
    const char* OrthoCaptureModule;    /* MODULOS/DIGITALIZACAO_ORTO */
    const char* OrthoProcessingModule; /* MODULOS/PROCESSAMENTO_ORTO */
    const char* CalibrationDir;        /* RootDir + "/Calibração/" */
} TPathsVK;

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layout every delivered module relies on (x86-64, LP64). */
#if defined(__cplusplus)
#define LUMETRA_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define LUMETRA_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
LUMETRA_STATIC_ASSERT(sizeof(void*) == 8, "the module contract is defined for 64-bit hosts");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, ConeType) == 8, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, CorrectionFactor) == 16, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, ConfidenceIndex) == 40, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, AutoRings) == 48, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, PrintClinicLogo) == 54, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, BackupMode) == 56, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, Contrast) == 84, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, ActiveDoctor) == 88, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, SerialPort) == 160, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, RingCount) == 168, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, SaveCaptureImage) == 172, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, DefaultNewExamMap) == 176, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, SaveCentralImage) == 192, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, ImageQuality) == 196, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, Language) == 200, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, AutoCapture) == 216, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, AutoCaptureDelay) == 220, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, MotorStepX) == 224, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, CalibratorType) == 240, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, ShowPointKeratometry) == 243, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TInfosVK, PointKeratometryColour) == 248, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(sizeof(TInfosVK) == 256, "TInfosVK layout");
LUMETRA_STATIC_ASSERT(sizeof(TPathsVK) == 96, "TPathsVK layout");
LUMETRA_STATIC_ASSERT(offsetof(TPathsVK, CalibrationDir) == 88, "TPathsVK layout");

#endif /* LUMETRA_MODULE_H */
