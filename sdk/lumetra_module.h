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
 *
 * Plain C11 or C++11 and later; GCC or Clang on x86-64 Linux.
 *
 * What each kind of module file exports. The host binds a file for one kind and
 * only when the kind's "required" entries are there; otherwise it calls nothing in
 * it. Entries are looked up by exact name among the file's own exported symbols
 * (one of a library it links against does not count). See each entry point's type
 * for its arguments.
 *
 *   Modulos/Captura.so            "Digitalizar" (required), "Info"
 *   Modulos/CapturaOrto.so        "Digitalizar" in the orthokeratology form
 *                                 (required), "Info"
 *   Modulos/Processamento.so      "ProcessaImagem" and "ProcessaEsfera" (both
 *                                 required), "Info"
 *   Modulos/ProcessamentoOrto.so  "ProcessaImagem" in the orthokeratology form
 *                                 (required), "Info"
 *   Modulos/Backup.so             "InfoBackup", "CriarBackup", "RestaurarBackup"
 *                                 (all required), "LumetraBackupRoot"
 *   Mapas/<Name>.so, single map   "InfoMapa" and at least one of "ProcessaMapa" /
 *                                 "ProcessaMapaOrto" (required), "Visualizar"
 *   Mapas/<Name>.so, multi-map    "InfoMapa", "Wizard", "ProcessaMapas" (all
 *                                 required; one form of each, see below)
 *   Mapas/<Name with LC>.so       "ProcessaLente" (required), "InfoMapa"
 *   Mapas/<Name with Aberrometria>.so  "ProcessaAberrometria" (required), "InfoMapa"
 *   any module                    "LumetraContractVersion"
 *
 * (The Modulos/ names are the settings' defaults; the host takes the capture,
 * processing and backup paths from its settings.)
 *
 * The map directory. The host scans Mapas/ for "*.so" and makes one map button per
 * file that has "InfoMapa" (a file without it gets no button, whatever else it
 * exports; this includes contact-lens and aberrometry modules). The button's
 * caption is the file name without ".so"; a picture "<Name>.bmp" beside it, 48 x 24
 * (hot image at x 0..23, normal at 24..47, magenta transparent), gives its images.
 * Line 2 of "InfoMapa" decides what the button opens: exactly "1" a single map,
 * anything else the multi-map wizard. A single-map button then calls, by the file
 * name (case-sensitive substring of the name, tested in this order):
 *
 *   contains "LC"            "ProcessaLente"
 *   contains "Aberrometria"  "ProcessaAberrometria" (the module is never unloaded)
 *   anything else            a map module: "ProcessaMapaOrto" for a stored
 *                            orthokeratology exam when the name contains "Axial"
 *                            or "Tangencial", "ProcessaMapa" in every other case
 *
 * A multi-map module's file name picks the form of its two entries, each exported
 * under its one name: a name containing "Diferencial" has the TWizardDiferencialFn
 * form of "Wizard" (else TWizardFn); a name containing "MultiOrto" has the
 * TProcessaMapasOrtoFn form of "ProcessaMapas" (else TProcessaMapasFn).
 *
 * Some map modules are also called by exact file name: the new exam's first map is
 * "ProcessaMapa" of "Axial.so" or "Tangencial.so"; the exam browser's mini map is
 * "Visualizar" of "Axial.so"; the new orthokeratology exam calls "ProcessaMapas" of
 * "MultiOrto.so" directly, without "Wizard", with the four captures of one eye.
 */
#ifndef LUMETRA_MODULE_H
#define LUMETRA_MODULE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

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
typedef struct TInfosVK
{
    uint8_t ModelType;                  /* model code (see above); the program sets 1 */
    const char* ConeType;               /* VK/TipoCone: "1".."4" */
    double CorrectionFactor;            /* VK/FatorCorrecao: millimetres per image unit */
    double Z0;                          /* VK/Z0: working distance used with the cone data */
    double MapIncrement;                /* OPCOES/INCMAP: map colour-scale step, dioptres */
    double ConfidenceIndex;             /* OPCOES/INDICECONF: confidence threshold, percent */
    uint8_t AutoRings;                  /* OPCOES/AUTOANEIS */
    uint8_t AutoMapIncrement;           /* OPCOES/AUTOINCMAP */
    uint8_t AutoMiniMap;                /* OPCOES/AUTOMINIMAPA */
    uint8_t AutoExam;                   /* OPCOES/AUTOEXAME */
    uint8_t PrintClinicData;            /* CLINICA/OPT1 */
    uint8_t PrintDoctorName;            /* CLINICA/OPT2 */
    uint8_t PrintClinicLogo;            /* CLINICA/OPT3 */
    int32_t BackupMode;                 /* BACKUP/AUTO: 0 off, 1 elapsed time, 2 pending exams */
    int32_t BackupInterval;             /* BACKUP/AUTO_OP1_1 */
    int32_t BackupIntervalUnit;         /* BACKUP/AUTO_OP1_2: 0 days, 1 months */
    int32_t BackupPendingLimit;         /* BACKUP/AUTO_OP2 */
    int32_t CentralCamera;              /* CAMERA/CAMERACENTRAL */
    int32_t LateralCamera;              /* CAMERA/CAMERALATERAL */
    int32_t Brightness;                 /* CAMERA/BRILHO */
    int32_t Contrast;                   /* CAMERA/CONTRASTE */
    const char* ActiveDoctor;           /* CLINICA/MEDICOATIVO */
    const char* ActivePatient;          /* CLINICA/PACIENTEATIVO */
    const char* ClinicName;             /* CLINICA/NOME */
    const char* ClinicAddress;          /* CLINICA/ENDERECO */
    const char* ClinicCityState;        /* CLINICA/CidadeEst */
    const char* ClinicPhone;            /* CLINICA/TELEFONE */
    const char* CentralConnector;       /* CAMERA/CONECTORCENTRAL */
    const char* LeftConnector;          /* CAMERA/CONECTORLATERALS */
    const char* RightConnector;         /* CAMERA/CONECTORLATERALD */
    const char* SerialPort;             /* SERIAL/COM */
    int32_t RingCount;                  /* 16 or 32 */
    uint8_t SaveCaptureImage;           /* OPCOES/SalvarImagemCaptura */
    const char* DefaultNewExamMap;      /* OPCOES/MapaPadraoNovoExame */
    const char* KeratometryType;        /* OPCOES/TIPOCERATOMETRIA */
    uint8_t SaveCentralImage;           /* OPCOES/sImagemCentral */
    uint8_t SaveLateralImage;           /* OPCOES/sImagemLateral */
    int32_t ImageQuality;               /* OPCOES/QualidadeImagem: JPEG quality, percent */
    const char* Language;               /* OPCOES/IDIOMA */
    int32_t ScanToleranceCentral;       /* OPCOES/TVLCENTRAL */
    int32_t ScanToleranceStep;          /* OPCOES/TINCREMENTO */
    uint8_t AutoCapture;                /* OPCOES/AUTOPCAPTURA */
    int32_t AutoCaptureDelay;           /* OPCOES/DELAYAUTOPCAPTURA: milliseconds */
    const char* MotorStepX;             /* OPCOES/PASSOMOTORX */
    const char* MotorStepY;             /* OPCOES/PASSOMOTORY */
    uint8_t CalibratorType;             /* OPCOES/TIPOCALIBRADOR */
    uint8_t ShiftedElevation;           /* MAPA/ELEVACAODESLOCADA: 1 the elevation map counted from its
                                           lowest point (earlier versions); 0 (also an earlier host's
                                           reserved 0) the elevation about the best-fit sphere */
    uint8_t ShowGrid;                   /* MAPA/EXIBEGRADE */
    uint8_t ShowPointKeratometry;       /* MAPA/EXIBECERATOMETRIAPONTUAL */
    const char* PointKeratometryColour; /* MAPA/CORCERATOMETRIAPONTUAL: colour name */
} TInfosVK;

/*
 * Directories and module paths. Directory values carry no trailing "/";
 * CalibrationDir is RootDir + "/Calibração/" and so does end with "/".
 */
typedef struct TPathsVK
{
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

/* ========================================================================== */
/* Contract version                                                           */
/* ========================================================================== */

/*
 * The version of this contract. A module built against this header may export
 * LumetraContractVersion() returning the value it was built with (use
 * LUMETRA_DEFINE_CONTRACT_VERSION()). The host refuses a module that reports a
 * newer version than its own: the binding fails and nothing of the module is
 * called. A module that does not export the function is accepted as it is, so
 * modules delivered without it keep working.
 */
#define LUMETRA_CONTRACT_VERSION 1

/* ========================================================================== */
/* Exporting entry points                                                     */
/* ========================================================================== */

/*
 * Modules are built with hidden visibility; every entry point the host looks up
 * must carry LUMETRA_EXPORT, which also gives it C linkage in a C++ module:
 *
 *     LUMETRA_EXPORT int32_t Digitalizar(void* window, ...) { ... }
 *
 * LUMETRA_CHECK_ENTRY(Digitalizar, TDigitalizarFn) after the definition makes a
 * mismatch between the definition and the contract's type a compile error (name is
 * the plain, unqualified entry-point name).
 */
#ifdef __cplusplus
#define LUMETRA_EXTERN_C extern "C"
#else
#define LUMETRA_EXTERN_C
#endif
#define LUMETRA_EXPORT LUMETRA_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
/* The GNU attribute and not [[maybe_unused]]: the latter is C++17, and the header
   is for C++11 too. */
#define LUMETRA_CHECK_ENTRY(name, type)                                                                      \
    __attribute__((unused)) static constexpr type lumetra_check_entry_##name = name
#else
#define LUMETRA_CHECK_ENTRY(name, type)                                                                      \
    __attribute__((unused)) static const type lumetra_check_entry_##name = name
#endif

/* ========================================================================== */
/* Streams                                                                    */
/* ========================================================================== */

/*
 * An in-memory byte stream owned by the caller of an entry point: growable, with
 * a position. The module reaches it only through the functions below and never
 * frees it or keeps its address beyond the call.
 *
 * - "Output" streams are handed over empty (size 0, position 0); the module
 *   writes into them. The caller rewinds them itself before reading, so the
 *   module may leave the position anywhere.
 * - "Input" streams are handed over with position 0; the module may read and
 *   seek them but does not write into them.
 * - A "text stream" holds Windows-1252 text lines, each ended by CR LF.
 *
 * All functions take the stream itself as first argument and are safe to call
 * in any order. They never throw and never call back into the module.
 *
 * StructSize is sizeof(TLumetraStream) of the host that built it. Functions may
 * be added at the end in later contract versions; a module that uses one checks
 * LUMETRA_STREAM_HAS(stream, Member) first.
 */
typedef struct TLumetraStream TLumetraStream;
struct TLumetraStream
{
    uint32_t StructSize; /* sizeof(TLumetraStream) as the host built it */
    uint32_t Reserved;   /* 0 */
    void* Context;       /* the host's object behind the stream; opaque to modules */

    /* Number of bytes held. */
    int64_t (*Size)(const TLumetraStream* stream);
    /* Current position, 0..Size. */
    int64_t (*Position)(const TLumetraStream* stream);
    /* Moves to an absolute position 0..Size: 1 on success; 0 (position
       unchanged) when the position is outside that range. */
    int32_t (*Seek)(TLumetraStream* stream, int64_t position);
    /* Copies up to count bytes from the position into buffer and advances:
       the number of bytes copied (0 at the end), -1 when count < 0 or buffer is
       NULL with count > 0. */
    int64_t (*Read)(TLumetraStream* stream, void* buffer, int64_t count);
    /* Writes count bytes at the position (overwriting, growing the stream as
       needed) and advances: count on success, -1 when the arguments are bad or
       memory runs out (nothing written then). */
    int64_t (*Write)(TLumetraStream* stream, const void* data, int64_t count);
    /* Empties the stream: size 0, position 0. */
    void (*Clear)(TLumetraStream* stream);
};

#define LUMETRA_STREAM_HAS(stream, member)                                                                   \
    ((stream) != NULL && (stream)->StructSize >= offsetof(TLumetraStream, member) + sizeof((stream)->member))

/* Writes NUL-terminated text (no line end added). Bytes written or -1. */
static inline int64_t LumetraStreamWriteText(TLumetraStream* stream, const char* text)
{
    return stream->Write(stream, text, (int64_t)strlen(text));
}

/* Writes one text line followed by CR LF. 1 on success, 0 on failure. */
static inline int32_t LumetraStreamWriteLine(TLumetraStream* stream, const char* line)
{
    return LumetraStreamWriteText(stream, line) >= 0 && stream->Write(stream, "\r\n", 2) == 2;
}

/* Rewinds the stream to its start. */
static inline void LumetraStreamRewind(TLumetraStream* stream)
{
    (void)stream->Seek(stream, 0);
}

/* ========================================================================== */
/* Exam data handed to the modules                                            */
/* ========================================================================== */

/*
 * Meridian matrix: 360 rows (one meridian per degree, 0..359) of 33 doubles
 * (ring positions 0..32, 0 the centre), row after row: 95,040 bytes. Element
 * [meridian][ring]. Two matrices describe an exam:
 *   m-matrix (MatrizM): radial position of each ring point in image units
 *     (times TInfosVK.CorrectionFactor gives millimetres); file form m.txt;
 *   d-matrix (MatrizD): corneal power in dioptres; file form d.txt.
 * Entry points receive the address of the first row (TLumetraMatrixRow*), so a
 * TLumetraMatrix variable is passed as it stands.
 *
 * Meridian direction: meridian i (row i; line i + 1 of m.txt and d.txt) runs
 * from the ring centre towards (179 - i) degrees counter-clockwise from the
 * examiner's right, the same rule for both eyes: the direction a degrees is
 * row (179 - a) mod 360. The eye as the examiner and the central camera see it
 * (image x to the right, image y down):
 *
 *                          up, 90 deg: row 89
 *         135 deg: row 44         |         45 deg: row 134
 *                        \        |        /
 *                          \      |      /
 *                            \    |    /
 *   examiner's left            \  |  /             examiner's right
 *   180 deg: row 359 ------------ + ------------ 0 deg: row 179
 *                              /  |  \
 *                            /    |    \
 *                          /      |      \
 *                        /        |        \
 *         225 deg: row 314        |        315 deg: row 224
 *                        down, 270 deg: row 269
 *
 * So row 0 points at 179 deg (just above the examiner's left) and the rows
 * turn clockwise on the screen. Drawing row i at i degrees counter-clockwise
 * (reading "meridian" as "degrees") mirrors the map left to right. The
 * keratometry pairs rows c - 1 and c + 179 and reports the axis 180 - c.
 */
#define LUMETRA_MERIDIANS 360
#define LUMETRA_RING_COLUMNS 33
typedef double TLumetraMatrixRow[LUMETRA_RING_COLUMNS];
typedef TLumetraMatrixRow TLumetraMatrix[LUMETRA_MERIDIANS];

/*
 * Ring-count vector (AneisPorMeridiano, a.txt): for each meridian 0..359 the
 * highest ring position with data, as a 32-bit integer; 1,440 bytes.
 */
typedef int32_t TLumetraRingCounts[LUMETRA_MERIDIANS];

/*
 * Auxiliares: four 32-bit integers returned by ring detection (a.txt lines 4 to
 * 7). Only the processing module knows their meaning; the host stores them and
 * hands them back unchanged.
 */
#define LUMETRA_AUXILIARES 4
typedef int32_t TLumetraAuxiliares[LUMETRA_AUXILIARES];

/* Captures per eye in an orthokeratology exam: the length of every stream
   array and the number of values in the orthokeratology summaries. */
#define LUMETRA_ORTHO_CAPTURES 4

/* Bytes of the zero-filled parameter area handed to "Visualizar". */
#define LUMETRA_VISUALIZAR_AREA_BYTES 72

/*
 * Sequences handed to the multi-map modules: one entry per selected exam, entry
 * i of every sequence in one call belonging to the same i-th exam. Items points
 * to Count entries; the host owns the sequence and everything it refers to, all
 * valid for the duration of the call only.
 */

/* Patient data text streams (input; position 0). */
typedef struct TDadosPac
{
    TLumetraStream* const* Items;
    int32_t Count;
    int32_t Reserved; /* 0 */
} TDadosPac;

/* Meridian matrices: Items[i] is the address of exam i's matrix,
   Items[i][meridian][ring]. */
typedef struct TMatrizesAngAnel
{
    const TLumetraMatrixRow* const* Items;
    int32_t Count;
    int32_t Reserved; /* 0 */
} TMatrizesAngAnel;

/* Ring-count vectors: Items[i] is the address of exam i's 360 counts. */
typedef struct TMatrizesAng
{
    const int32_t* const* Items;
    int32_t Count;
    int32_t Reserved; /* 0 */
} TMatrizesAng;

/* Auxiliares records, stored one after the other (16 bytes each):
   Items[i][k] is value k of exam i. */
typedef struct TMatPup
{
    const TLumetraAuxiliares* Items;
    int32_t Count;
    int32_t Reserved; /* 0 */
} TMatPup;

/* ========================================================================== */
/* Entry points                                                               */
/* ========================================================================== */

/*
 * Rules common to every entry point:
 * - Entry points are exported C functions with the platform's C calling
 *   convention, looked up by the exact names below.
 * - window: the calling window (the host's QWidget*), for the module to use as
 *   owner of the windows it shows; a module built against the same Qt may
 *   parent its dialogs to it. NULL means "no window": the module then shows
 *   nothing and works headless where it can.
 * - All calls come from the host's GUI thread and block it until the module
 *   returns; a module that shows a window runs it modally inside the call.
 * - Texts (const char*) are NUL-terminated Windows-1252 and never NULL; the host
 *   owns them, valid for the call only.
 * - info is the host's TInfosVK, paths its TPathsVK: read-only for the module,
 *   valid for the call only. For a stored exam the host puts the exam's ring
 *   count and cone type into RingCount and ConeType for the call; the module
 *   reads every instrument parameter from the record.
 * - Matrices, vectors and arrays of values are owned by the host; "input" ones
 *   are read-only for the module, "output" ones are written by it. None of them
 *   outlive the call unless an entry point says so.
 * - Where the result is "not used", the host ignores it; return 0.
 * - The host loads a module for one call and unloads it after (aberrometry
 *   excepted), so nothing in a module survives between calls: every call gets
 *   the full state it needs through its arguments.
 */

typedef void* TLumetraWindow;

/* Selector of "Digitalizar": which eye (module index), or a calibration sphere. */
enum {
    LUMETRA_EYE_LEFT = 0,  /* "OS", "Olho Esquerdo" */
    LUMETRA_EYE_RIGHT = 1, /* "OD", "Olho Direito" */
    LUMETRA_CALIBRATION_SPHERE = 2
};

/*
 * "Digitalizar" (capture module): captures the central and lateral images of an
 * eye, or of a calibration sphere.
 *   window   calling window.
 *   central  output stream: the central camera's image as a bitmap the host can
 *            load (BMP). Left EMPTY when the operator cancels: an eye capture
 *            counts only when it is not empty, a sphere capture only when it
 *            holds at least 10 bytes.
 *   lateral  output stream: the side-view bitmap, stored with the exam; may
 *            stay empty.
 *   selector 0 left eye (OS), 1 right eye (OD), 2 calibration sphere.
 *   info     device information.
 *   caption  window caption: "Digitalizando Imagem do Olho" for an eye,
 *            "Digitalizando Esfera (" + radius text + ")" for a sphere.
 *   result   not used.
 */
typedef int32_t (*TDigitalizarFn)(TLumetraWindow window, TLumetraStream* central, TLumetraStream* lateral,
                                  int32_t selector, const TInfosVK* info, const char* caption);

/*
 * "Digitalizar" of the orthokeratology capture module (a module file of its
 * own, MODULOS/DIGITALIZACAO_ORTO): the arguments of TDigitalizarFn except that
 * central and lateral are arrays of LUMETRA_ORTHO_CAPTURES stream references,
 * all empty output streams, one per capture. The capture counts when central[0]
 * is not empty.
 */
typedef int32_t (*TDigitalizarOrtoFn)(TLumetraWindow window, TLumetraStream* const* central,
                                      TLumetraStream* const* lateral, int32_t selector, const TInfosVK* info,
                                      const char* caption);

/*
 * "ProcessaImagem" (processing module): detects the rings in a central image.
 *   window      calling window.
 *   central     input stream: the central image written by "Digitalizar".
 *   centroX     output: image-centre x (image units).
 *   centroY     output: image-centre y (image units).
 *   matrizM     output m-matrix (360 x 33).
 *   aneis       output ring-count vector (360).
 *   matrizD     output d-matrix (360 x 33).
 *   auxiliares  output, 4 values, zeroed by the host before the call.
 *   indConf     output: confidence index, percent.
 *   info, paths device information, paths.
 *   result      exactly 1 means success; only then does the host use any
 *               output (stores it as the exam's a.txt, m.txt, d.txt).
 */
typedef int32_t (*TProcessaImagemFn)(TLumetraWindow window, TLumetraStream* central, double* centroX,
                                     double* centroY, TLumetraMatrixRow* matrizM, int32_t* aneis,
                                     TLumetraMatrixRow* matrizD, int32_t* auxiliares, double* indConf,
                                     const TInfosVK* info, const TPathsVK* paths);

/*
 * Refusal codes: why "ProcessaImagem" or "ProcessaEsfera" did not measure an
 * image. Any result other than 1 is a refusal; a module may return any of these,
 * and the host tells the operator what each one asks of them (an unknown code is
 * shown as a refusal with its number). 2 to 9 are kept for later codes.
 *   LUMETRA_REFUSED_NOT_A_BITMAP  the image stream is empty or not a bitmap.
 *   LUMETRA_REFUSED_WRONG_SIZE    the bitmap is not the camera's 640 x 480.
 *   LUMETRA_REFUSED_NO_RINGS      no ring pattern in the image (eye not in front
 *                                 of the cone, closed, or the image is dark).
 *   LUMETRA_REFUSED_DAMAGED_RINGS a ring pattern, but too damaged to measure
 *                                 (lids or lashes over it, reflections, noise,
 *                                 or rings the cornea's shape crowds together or
 *                                 makes disagree with one another).
 *   LUMETRA_REFUSED_NO_CONE       the cone-data library or the device's cone type
 *                                 cannot be used (installation, not the image).
 *   LUMETRA_REFUSED_BAD_ARGUMENTS a null output, record or text from the host.
 *   LUMETRA_REFUSED_OUT_OF_FOCUS  the rings are too blurred to measure: the eye
 *                                 was not at the working distance.
 */
enum {
    LUMETRA_REFUSED_NOT_A_BITMAP = 10,
    LUMETRA_REFUSED_WRONG_SIZE = 11,
    LUMETRA_REFUSED_NO_RINGS = 12,
    LUMETRA_REFUSED_DAMAGED_RINGS = 13,
    LUMETRA_REFUSED_NO_CONE = 14,
    LUMETRA_REFUSED_BAD_ARGUMENTS = 15,
    LUMETRA_REFUSED_OUT_OF_FOCUS = 16
};

/*
 * "ProcessaImagem" of the orthokeratology processing module
 * (MODULOS/PROCESSAMENTO_ORTO).
 *   window      calling window.
 *   central     array of 4 input streams, the four central captures.
 *   fluxoM      output text stream: 4 x 360 lines in the line format of m.txt,
 *               capture k (from 1) in lines 360(k-1)+1 .. 360k.
 *   fluxoD      output text stream: the same in the line format of d.txt.
 *   resumo      output text stream: 16 lines, counted from 1; for capture k
 *               (from 0) line 4k+1 Sag, 4k+2 Div, 4k+3 Raio; line 4k+4 is not
 *               used, but the host reads all 16 lines as numbers, so write
 *               one there as well (0).
 *   indConf     output: address of 4 doubles, the confidence index of each
 *               capture.
 *   info, paths device information, paths.
 *   result      exactly 1 means success; only then are the outputs used.
 */
typedef int32_t (*TProcessaImagemOrtoFn)(TLumetraWindow window, TLumetraStream* const* central,
                                         TLumetraStream* fluxoM, TLumetraStream* fluxoD,
                                         TLumetraStream* resumo, double* indConf, const TInfosVK* info,
                                         const TPathsVK* paths);

/*
 * "ProcessaEsfera" (processing module): measures a calibration sphere.
 *   window     calling window.
 *   image      input stream: the sphere capture ("Digitalizar", selector 2).
 *   radiusText the sphere's radius as displayed, e.g. "7,73" or "7.73".
 *   result     output stream: the sphere file's text; on success the host
 *              writes it byte for byte as Calibração/<n>.txt.
 *   info       device information.
 *   (result)   exactly 1 means success, and the result stream is used only
 *              then and only when it is not empty. Any other value is shown
 *              to the operator as "Esfera não processada (código <value>)".
 *
 * The sphere is measured WITHOUT the current calibration (Coef.txt is not
 * applied): the calibration is fitted from these raw values.
 *
 * Sphere file (the result text), one number per line, CR LF or LF:
 *   line 1         the sphere's reference radius in mm, as given in radiusText;
 *   lines 2..N+1   for ring 1..N (N = info->RingCount, ring 1 first) the mean
 *                  axial radius of that ring in mm, as measured.
 *   Either "." or "," is accepted as decimal separator (write "." where you
 *   can: a module running under a Brazilian locale that writes "7,730000" is
 *   still read correctly); no digit grouping; blank lines at the end are
 *   ignored; lines beyond N are ignored. Every ring must have a line: a file
 *   with fewer than N ring lines fails the calibration, naming the file.
 *
 * The host then fits, per ring r, the least-squares line
 *   reference = a_r + b_r x measured
 * through the four spheres (7.73, 8.05, 8.34 and 8.91 mm), and refuses the
 * calibration unless: line 1 is the sphere's nominal radius within 0.005 mm;
 * each ring's measured radius grows from sphere to sphere; each measured
 * radius is within 5 % of its reference; the largest residual of a ring is at
 * most 0.01 mm; 0.8 <= b_r <= 1.25.
 *
 * Coef.txt (Calibração/Coef.txt, written by the host, read by the processing
 * module): 2 x N lines, a_1, b_1, a_2, b_2, ... in the shortest decimal form
 * of up to 15 significant digits with "." (read either separator), CR LF. The
 * processing module applies it in "ProcessaImagem" as
 *   R_r = a_r + b_r x R_r,measured        (radius in mm, ring r)
 * before turning radii into power (337.5 / R). The previous file is kept as
 * Coef.anterior.txt; the host replaces Coef.txt only with a complete new file.
 */
typedef int32_t (*TProcessaEsferaFn)(TLumetraWindow window, TLumetraStream* image, const char* radiusText,
                                     TLumetraStream* result, const TInfosVK* info);

/*
 * "ProcessaMapa" and "ProcessaMapaOrto" (map module): shows one map of an exam;
 * the module presents it itself. "ProcessaMapaOrto" is called for a stored
 * orthokeratology exam (exam type "O") shown with a module whose file name
 * contains "Axial" or "Tangencial" (valoresOrto set); "ProcessaMapa" in every
 * other case (valoresOrto NULL, except for an orthokeratology example). A module
 * that exports only one of the two binds, and is simply not called for the
 * exams that would need the other.
 *   window      calling window.
 *   central     input stream: the central image, or NULL (examples have none).
 *   lateral     input stream: the lateral image, or NULL.
 *   centroX     image-centre x, by value.
 *   centroY     image-centre y, by value.
 *   dadosPac    input text stream: the patient data lines (name and code, eye,
 *               date, time, doctor, confidence index, ...).
 *   matrizM     input m-matrix.
 *   aneis       input ring-count vector.
 *   matrizD     input d-matrix.
 *   auxiliares  input, 4 values as ring detection returned them.
 *   valoresOrto NULL, or the address of 3 doubles Sag, Div, Raio of an
 *               orthokeratology exam (each 99.9999 for an orthokeratology
 *               example).
 *   info        device information.
 *   result      not used.
 */
typedef int32_t (*TProcessaMapaFn)(TLumetraWindow window, TLumetraStream* central, TLumetraStream* lateral,
                                   double centroX, double centroY, TLumetraStream* dadosPac,
                                   const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                   const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                                   const double* valoresOrto, const TInfosVK* info);
typedef TProcessaMapaFn TProcessaMapaOrtoFn;

/*
 * "Visualizar" (map module, optional; the host uses the axial module's): draws
 * the exam browser's mini map into a bitmap without showing a window. A map
 * module without it shows no mini map.
 *   window       calling window.
 *   output       output stream: a bitmap (BMP) the host loads as the mini map.
 *   reserved3    always NULL.
 *   reserved4    always 0.
 *   centroX      image-centre x, by value.
 *   centroY      image-centre y, by value.
 *   matrizM      input m-matrix.
 *   aneis        input ring-count vector.
 *   matrizD      input d-matrix.
 *   auxiliares   input, 4 values.
 *   area         LUMETRA_VISUALIZAR_AREA_BYTES bytes, zero-filled by the host;
 *                the module may use them; the host discards them after the call.
 *   reserved12   always 0.
 *   info         device information.
 *   imageControl the host's mini-map image widget (QWidget*), or NULL. The host
 *                loads the output stream into it itself; a module need not touch
 *                it and must not keep it.
 *   result       not used.
 */
typedef int32_t (*TVisualizarFn)(TLumetraWindow window, TLumetraStream* output, TLumetraStream* reserved3,
                                 int32_t reserved4, double centroX, double centroY,
                                 const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                 const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, void* area,
                                 int32_t reserved12, const TInfosVK* info, void* imageControl);

/*
 * "InfoMapa" (every module of the map directory that is to get a button, the
 * contact-lens and aberrometry modules included): describes the module.
 *   output output text stream, at least 3 lines (with fewer the module still gets
 *          its button but is left out of the tools window's module list):
 *          1 the display name: the button's hint, and the module list's column
 *            "Descrição";
 *          2 exactly "1" for a single map (a map, contact-lens or aberrometry
 *            module), "2" for a multi-map wizard; the module list shows
 *            "Simples" or "Wizard" for them in its column "Tipo";
 *          3 the text of the module list's column "Nº de Mapas": the number of
 *            maps the module shows.
 *   result not used.
 */
typedef int32_t (*TInfoMapaFn)(TLumetraStream* output);

/*
 * "Info" (capture and processing modules, the orthokeratology ones included;
 * optional): describes the module.
 *   output output text stream: line 1 is the module's name as shown in the about
 *          window (without "Info" the about window shows "- - -" for the module's
 *          name and version). The start-up also calls it on the capture and
 *          processing modules, reads the text and discards it.
 *   result not used.
 */
typedef int32_t (*TInfoFn)(TLumetraStream* output);

/*
 * "Wizard" (multi-map module): the module's own dialog that picks the exams to
 * compare. Which form a module implements follows from its file name: a module
 * whose name contains "Diferencial" implements TWizardDiferencialFn, every
 * other multi-map module TWizardFn; both are exported as "Wizard".
 *   window     calling window.
 *   candidatos input text stream: one line per exam of the patient.
 *   selecao    output text stream: the lines of the exams picked.
 *   extra      output stream, kept by the host and handed to "ProcessaMapas".
 *   ofereceOrto (Diferencial form only) 1: orthokeratology comparisons are
 *              offered.
 *   info       device information.
 *   result     exactly 1 continues (the host reads selecao); anything else
 *              cancels.
 */
typedef int32_t (*TWizardFn)(TLumetraWindow window, TLumetraStream* candidatos, TLumetraStream* selecao,
                             TLumetraStream* extra, const TInfosVK* info);
typedef int32_t (*TWizardDiferencialFn)(TLumetraWindow window, TLumetraStream* candidatos,
                                        TLumetraStream* selecao, TLumetraStream* extra, int32_t ofereceOrto,
                                        const TInfosVK* info);

/*
 * "ProcessaMapas" (multi-map module): shows the selected exams together; the
 * module presents the maps itself. A module whose file name contains
 * "MultiOrto" implements TProcessaMapasOrtoFn, every other one TProcessaMapasFn;
 * both are exported as "ProcessaMapas". Entry i of every sequence belongs to the
 * i-th selected exam. The exam browser calls it after a "Wizard" that returned
 * 1; the new orthokeratology exam calls the MultiOrto form of "MultiOrto.so"
 * without a "Wizard" call, with the four captures of one eye as the exams.
 *   window    calling window.
 *   dadosPac  patient data text streams.
 *   matrizesM m-matrices.
 *   aneis     ring-count vectors (general form).
 *   matrizesD d-matrices.
 *   auxiliares Auxiliares records (general form).
 *   count     number of selected exams (general form).
 *   extra     input stream written by "Wizard", rewound (general form).
 *   resumo    (MultiOrto form) address of 16 doubles: for each of up to 4
 *             exams Sag, Div, Raio and one value not used.
 *   info      device information.
 *   result    not used.
 */
typedef int32_t (*TProcessaMapasFn)(TLumetraWindow window, const TDadosPac* dadosPac,
                                    const TMatrizesAngAnel* matrizesM, const TMatrizesAng* aneis,
                                    const TMatrizesAngAnel* matrizesD, const TMatPup* auxiliares,
                                    int32_t count, TLumetraStream* extra, const TInfosVK* info);
typedef int32_t (*TProcessaMapasOrtoFn)(TLumetraWindow window, const TDadosPac* dadosPac,
                                        const TMatrizesAngAnel* matrizesM, const TMatrizesAngAnel* matrizesD,
                                        const double* resumo, const TInfosVK* info);

/*
 * "ProcessaLente" (contact-lens module, a map-directory file whose name
 * contains "LC"): contact-lens analysis of an exam, shown by the module.
 *   window   calling window.
 *   central  input stream: the central image (may be empty).
 *   dadosPac input text stream: the patient data lines.
 *   centroX, centroY image centre, by value.
 *   matrizM, aneis, matrizD input exam data.
 *   info, paths device information, paths.
 *   result   not used.
 */
typedef int32_t (*TProcessaLenteFn)(TLumetraWindow window, TLumetraStream* central, TLumetraStream* dadosPac,
                                    double centroX, double centroY, const TLumetraMatrixRow* matrizM,
                                    const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                                    const TInfosVK* info, const TPathsVK* paths);

/*
 * "ProcessaAberrometria" (aberrometry module, a map-directory file whose name
 * contains "Aberrometria"). The host never unloads this module: its windows may
 * stay open after the call returns.
 *   window     calling window.
 *   matrizM    m-matrix, a copy owned by the host that the module may change.
 *   matrizD    d-matrix, likewise.
 *   aneis      ring-count vector, likewise. The host keeps these three copies
 *              alive until its next "ProcessaAberrometria" call or its end, so
 *              a window the module leaves open may go on reading them.
 *   coneType   TInfosVK.ConeType ("1".."4").
 *   ringCount  TInfosVK.RingCount (16 or 32).
 *   modelType  TInfosVK.ModelType.
 *   param8     the double 3.0.
 *   correctionFactor TInfosVK.CorrectionFactor.
 *   z0         TInfosVK.Z0.
 *   param11    350.
 *   param12    350.
 *   param13    1.
 *   dadosPac   input text stream: the patient data lines.
 *   clinica    input text stream of 4 lines: ClinicName, ClinicAddress,
 *              ClinicCityState, ClinicPhone.
 *   Streams and coneType are valid for the call only.
 *   result     not used.
 */
typedef int32_t (*TProcessaAberrometriaFn)(TLumetraWindow window, TLumetraMatrixRow* matrizM,
                                           TLumetraMatrixRow* matrizD, int32_t* aneis, const char* coneType,
                                           uint8_t ringCount, uint8_t modelType, double param8,
                                           double correctionFactor, double z0, int32_t param11,
                                           int32_t param12, int32_t param13, TLumetraStream* dadosPac,
                                           TLumetraStream* clinica);

/*
 * "InfoBackup" (backup module): the state of the backup medium.
 *   window  calling window.
 *   resumo  output text stream: the summary lines for the backup window; the
 *           sixth line carries the last backup date in characters 26 to 35 as
 *           day, month, year separated by "/" or "\" (the start-up's
 *           automatic-backup check reads it).
 *   param3  3.
 *   result  the drive letter of the medium as a character code (0: none). On
 *           this platform a medium is a directory: a module also exports
 *           "LumetraBackupRoot" to report it; without that export the host forms
 *           the root from the letter (letter + ":/").
 */
typedef int32_t (*TInfoBackupFn)(TLumetraWindow window, TLumetraStream* resumo, int32_t param3);

/*
 * "LumetraBackupRoot" (backup module, optional): writes one text line, the
 * absolute path of the backup medium's root directory, without a trailing "/".
 * An empty stream means no medium. result: not used.
 */
typedef int32_t (*TLumetraBackupRootFn)(TLumetraStream* output);

/*
 * "CriarBackup" (backup module): copies the listed exams and reports to the
 * medium.
 *   window     calling window.
 *   exames     input text stream: three lines per exam, its file names relative
 *              to examsDir in the order "<patient>/<exam>a.txt", "...d.txt",
 *              "...m.txt" (all three are listed when at least one exists; a
 *              listed file may be missing and is then not copied).
 *   resExames  output text stream: one line per exam (not per file): line k is
 *              the label stored for the k-th exam listed (its BACKUP column, at
 *              most 10 characters, never empty).
 *   laudos     input text stream: one line per report, "<patient>/<report>l.txt"
 *              relative to reportsDir.
 *   resLaudos  output text stream: line k is the label stored for report k (at
 *              most 10 characters, never empty).
 *   param6     3.
 *   examsDir   TPathsVK.ExamsDir.
 *   reportsDir TPathsVK.ReportsDir.
 *   result     -1 failure (the host marks nothing); anything else success. The
 *              host also marks nothing unless there is exactly one valid label
 *              per listed item.
 *   The medium's layout, who writes which of its files and the digests a result
 *   line may carry after its label: lumetra_backup_medium.h.
 */
typedef int32_t (*TCriarBackupFn)(TLumetraWindow window, TLumetraStream* exames, TLumetraStream* resExames,
                                  TLumetraStream* laudos, TLumetraStream* resLaudos, int32_t param6,
                                  const char* examsDir, const char* reportsDir);

/*
 * "RestaurarBackup" (backup module): restores exams and reports from the medium
 * into the two directories.
 *   window     calling window.
 *   examsDir   TPathsVK.ExamsDir.
 *   reportsDir TPathsVK.ReportsDir.
 *   result     -1 failure; otherwise the host closes and reopens its database
 *              connection around its own restore steps. The reference module
 *              writes only names of the medium's layout (no "..", no symbolic
 *              links), never replaces a local file whose content differs, and
 *              returns the number of files it left alone (logged). The host has
 *              checked the medium before the call (lumetra_backup_medium.h).
 */
typedef int32_t (*TRestaurarBackupFn)(TLumetraWindow window, const char* examsDir, const char* reportsDir);

/*
 * "LumetraContractVersion" (any module, optional): the LUMETRA_CONTRACT_VERSION
 * the module was built against.
 */
typedef uint32_t (*TLumetraContractVersionFn)(void);

#define LUMETRA_DEFINE_CONTRACT_VERSION()                                                                    \
    LUMETRA_EXPORT uint32_t LumetraContractVersion(void);                                                    \
    LUMETRA_EXPORT uint32_t LumetraContractVersion(void)                                                     \
    {                                                                                                        \
        return LUMETRA_CONTRACT_VERSION;                                                                     \
    }

/* The exact exported names. */
#define LUMETRA_ENTRY_DIGITALIZAR "Digitalizar"
#define LUMETRA_ENTRY_PROCESSA_IMAGEM "ProcessaImagem"
#define LUMETRA_ENTRY_PROCESSA_ESFERA "ProcessaEsfera"
#define LUMETRA_ENTRY_PROCESSA_MAPA "ProcessaMapa"
#define LUMETRA_ENTRY_PROCESSA_MAPA_ORTO "ProcessaMapaOrto"
#define LUMETRA_ENTRY_VISUALIZAR "Visualizar"
#define LUMETRA_ENTRY_INFO_MAPA "InfoMapa"
#define LUMETRA_ENTRY_PROCESSA_MAPAS "ProcessaMapas"
#define LUMETRA_ENTRY_WIZARD "Wizard"
#define LUMETRA_ENTRY_PROCESSA_LENTE "ProcessaLente"
#define LUMETRA_ENTRY_PROCESSA_ABERROMETRIA "ProcessaAberrometria"
#define LUMETRA_ENTRY_INFO_BACKUP "InfoBackup"
#define LUMETRA_ENTRY_CRIAR_BACKUP "CriarBackup"
#define LUMETRA_ENTRY_RESTAURAR_BACKUP "RestaurarBackup"
#define LUMETRA_ENTRY_INFO "Info"
#define LUMETRA_ENTRY_BACKUP_ROOT "LumetraBackupRoot"
#define LUMETRA_ENTRY_CONTRACT_VERSION "LumetraContractVersion"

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

LUMETRA_STATIC_ASSERT(sizeof(TLumetraStream) == 64, "TLumetraStream layout");
LUMETRA_STATIC_ASSERT(offsetof(TLumetraStream, Context) == 8, "TLumetraStream layout");
LUMETRA_STATIC_ASSERT(offsetof(TLumetraStream, Size) == 16, "TLumetraStream layout");
LUMETRA_STATIC_ASSERT(offsetof(TLumetraStream, Clear) == 56, "TLumetraStream layout");
LUMETRA_STATIC_ASSERT(sizeof(TLumetraMatrix) == 95040, "meridian matrix: 360 x 33 doubles");
LUMETRA_STATIC_ASSERT(sizeof(TLumetraRingCounts) == 1440, "ring-count vector: 360 int32");
LUMETRA_STATIC_ASSERT(sizeof(TLumetraAuxiliares) == 16, "Auxiliares: 4 int32");
LUMETRA_STATIC_ASSERT(sizeof(TDadosPac) == 16 && offsetof(TDadosPac, Count) == 8, "TDadosPac layout");
LUMETRA_STATIC_ASSERT(sizeof(TMatrizesAngAnel) == 16 && offsetof(TMatrizesAngAnel, Count) == 8,
                      "TMatrizesAngAnel layout");
LUMETRA_STATIC_ASSERT(sizeof(TMatrizesAng) == 16 && offsetof(TMatrizesAng, Count) == 8,
                      "TMatrizesAng layout");
LUMETRA_STATIC_ASSERT(sizeof(TMatPup) == 16 && offsetof(TMatPup, Count) == 8, "TMatPup layout");

#endif /* LUMETRA_MODULE_H */
