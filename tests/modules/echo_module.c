/*
 * A measurement module for the binding tests. It is compiled once per test module with TM_*
 * switches choosing which entry points it exports (and in which form), its tag TM_TAG, and the
 * contract version it reports (TM_VERSION; none when undefined).
 *
 * Every entry point appends one line to the file named by LUMETRA_TEST_ECHO describing the
 * arguments exactly as it received them, in order, so the tests see argument order and
 * stream contents end to end. Output streams get known bytes. The result of the entries
 * whose result the host uses comes from LUMETRA_TEST_RESULT (default 1).
 */
#include "lumetra_module.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef TM_TAG
#define TM_TAG "A"
#endif
#ifndef TM_INFO_KIND
#define TM_INFO_KIND "1"
#endif

#ifdef TM_VERSION
LUMETRA_EXPORT uint32_t LumetraContractVersion(void);
LUMETRA_EXPORT uint32_t LumetraContractVersion(void)
{
    return TM_VERSION;
}
#endif

/* Not every test module uses every helper. */
#define TM_HELPER static __attribute__((unused))

/* ---- the echo line ---------------------------------------------------------------------- */

static char g_line[16384];
static size_t g_len;

TM_HELPER void add(const char* format, ...) __attribute__((format(printf, 1, 2)));
TM_HELPER void add(const char* format, ...)
{
    if (g_len >= sizeof g_line)
        return;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(g_line + g_len, sizeof g_line - g_len, format, args);
    va_end(args);
    if (n > 0)
        g_len += (size_t)n;
    if (g_len > sizeof g_line)
        g_len = sizeof g_line;
}

TM_HELPER void begin(const char* entry)
{
    g_len = 0;
    add("%s:%s", entry, TM_TAG);
}

TM_HELPER void finish(void)
{
    const char* path = getenv("LUMETRA_TEST_ECHO");
    if (!path)
        return;
    FILE* f = fopen(path, "ab");
    if (!f)
        return;
    fwrite(g_line, 1, g_len, f);
    fputc('\n', f);
    fclose(f);
}

TM_HELPER int32_t result(void)
{
    const char* r = getenv("LUMETRA_TEST_RESULT");
    return r ? (int32_t)atoi(r) : 1;
}

TM_HELPER void window(TLumetraWindow w)
{
    add("|w=%llx", (unsigned long long)(uintptr_t)w);
}
TM_HELPER void num(const char* name, double v)
{
    add("|%s=%g", name, v);
}
TM_HELPER void integer(const char* name, long long v)
{
    add("|%s=%lld", name, v);
}
TM_HELPER void text(const char* name, const char* t)
{
    add("|%s=%s", name, t ? t : "(null)");
}

/* An input stream: size and position on entry, then its content with CR LF shown as "/". */
TM_HELPER void in(const char* name, TLumetraStream* s)
{
    if (!s) {
        add("|%s=null", name);
        return;
    }
    add("|%s[%lld@%lld]=", name, (long long)s->Size(s), (long long)s->Position(s));
    char buffer[512];
    int64_t n = s->Read(s, buffer, (int64_t)sizeof buffer);
    for (int64_t i = 0; i < n; ++i) {
        if (buffer[i] == '\r' && i + 1 < n && buffer[i + 1] == '\n') {
            add("/");
            ++i;
        } else {
            add("%c", buffer[i]);
        }
    }
}

/* An output stream: size and position on entry (the host hands them over empty). */
TM_HELPER void out(const char* name, TLumetraStream* s)
{
    if (!s)
        add("|%s=null", name);
    else
        add("|%s[%lld@%lld]", name, (long long)s->Size(s), (long long)s->Position(s));
}

TM_HELPER void put(TLumetraStream* s, const char* t)
{
    LumetraStreamWriteText(s, t);
}

TM_HELPER void matrix(const char* name, const TLumetraMatrixRow* m)
{
    if (!m)
        add("|%s=null", name);
    else
        add("|%s=%g,%g,%g", name, m[0][0], m[10][5], m[359][32]);
}

TM_HELPER void counts(const char* name, const int32_t* a)
{
    if (!a)
        add("|%s=null", name);
    else
        add("|%s=%d,%d", name, a[0], a[359]);
}

TM_HELPER void aux(const char* name, const int32_t* x)
{
    if (!x)
        add("|%s=null", name);
    else
        add("|%s=%d,%d,%d,%d", name, x[0], x[1], x[2], x[3]);
}

TM_HELPER void info(const TInfosVK* i)
{
    add("|info=%d,%s", i->RingCount, i->ConeType ? i->ConeType : "(null)");
}
TM_HELPER void paths(const TPathsVK* p)
{
    add("|paths=%s", p->ExamsDir ? p->ExamsDir : "(null)");
}

/* ---- capture ----------------------------------------------------------------------------- */

#ifdef TM_DIGITALIZAR
LUMETRA_EXPORT int32_t Digitalizar(TLumetraWindow w, TLumetraStream* central, TLumetraStream* lateral,
                                   int32_t selector, const TInfosVK* i, const char* caption)
{
    begin("Digitalizar");
    window(w);
    out("central", central);
    out("lateral", lateral);
    integer("sel", selector);
    info(i);
    text("caption", caption);
    finish();
    if (result() == 1) { /* LUMETRA_TEST_RESULT=0: a cancelled capture writes nothing */
        char image[64];
        snprintf(image, sizeof image, "BM%s-central-%d", TM_TAG, (int)selector);
        put(central, image);
        put(lateral, "BM" TM_TAG "-lateral");
    }
    return 0;
}
LUMETRA_CHECK_ENTRY(Digitalizar, TDigitalizarFn);
#endif

#ifdef TM_DIGITALIZAR_ORTO
LUMETRA_EXPORT int32_t Digitalizar(TLumetraWindow w, TLumetraStream* const* central,
                                   TLumetraStream* const* lateral, int32_t selector, const TInfosVK* i,
                                   const char* caption)
{
    begin("DigitalizarOrto");
    window(w);
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        out("c", central[k]);
        out("l", lateral[k]);
    }
    integer("sel", selector);
    info(i);
    text("caption", caption);
    finish();
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        char image[32];
        snprintf(image, sizeof image, "BM%s-c%d", TM_TAG, k);
        put(central[k], image);
        snprintf(image, sizeof image, "BM%s-l%d", TM_TAG, k);
        put(lateral[k], image);
    }
    return 0;
}
LUMETRA_CHECK_ENTRY(Digitalizar, TDigitalizarOrtoFn);
#endif

/* ---- processing -------------------------------------------------------------------------- */

#ifdef TM_PROCESSA_IMAGEM
LUMETRA_EXPORT int32_t ProcessaImagem(TLumetraWindow w, TLumetraStream* central, double* centroX,
                                      double* centroY, TLumetraMatrixRow* matrizM, int32_t* aneis,
                                      TLumetraMatrixRow* matrizD, int32_t* auxiliares, double* indConf,
                                      const TInfosVK* i, const TPathsVK* p)
{
    begin("ProcessaImagem");
    window(w);
    in("central", central);
    aux("aux", auxiliares);
    info(i);
    paths(p);
    finish();
    *centroX = 12.5;
    *centroY = -3.25;
    for (int m = 0; m < LUMETRA_MERIDIANS; ++m) {
        aneis[m] = m % 33;
        for (int r = 0; r < LUMETRA_RING_COLUMNS; ++r) {
            matrizM[m][r] = m + r / 100.0;
            matrizD[m][r] = 40 + m + r / 100.0;
        }
    }
    for (int k = 0; k < LUMETRA_AUXILIARES; ++k)
        auxiliares[k] = 5 + k;
    *indConf = 97.5;
    return result();
}
LUMETRA_CHECK_ENTRY(ProcessaImagem, TProcessaImagemFn);
#endif

#ifdef TM_PROCESSA_IMAGEM_ORTO
LUMETRA_EXPORT int32_t ProcessaImagem(TLumetraWindow w, TLumetraStream* const* central,
                                      TLumetraStream* fluxoM, TLumetraStream* fluxoD, TLumetraStream* resumo,
                                      double* indConf, const TInfosVK* i, const TPathsVK* p)
{
    begin("ProcessaImagemOrto");
    window(w);
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k)
        in("c", central[k]);
    out("m", fluxoM);
    out("d", fluxoD);
    out("resumo", resumo);
    info(i);
    paths(p);
    finish();
    LumetraStreamWriteLine(fluxoM, "M " TM_TAG);
    LumetraStreamWriteLine(fluxoD, "D " TM_TAG);
    LumetraStreamWriteLine(resumo, "Sag " TM_TAG);
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k)
        indConf[k] = 90 + k;
    return result();
}
LUMETRA_CHECK_ENTRY(ProcessaImagem, TProcessaImagemOrtoFn);
#endif

#ifdef TM_PROCESSA_ESFERA
LUMETRA_EXPORT int32_t ProcessaEsfera(TLumetraWindow w, TLumetraStream* image, const char* radiusText,
                                      TLumetraStream* res, const TInfosVK* i)
{
    begin("ProcessaEsfera");
    window(w);
    in("image", image);
    text("radius", radiusText);
    out("result", res);
    info(i);
    finish();
    put(res, "esfera ");
    LumetraStreamWriteLine(res, radiusText);
    return result();
}
LUMETRA_CHECK_ENTRY(ProcessaEsfera, TProcessaEsferaFn);
#endif

/* ---- maps -------------------------------------------------------------------------------- */

TM_HELPER void mapArguments(const char* entry, TLumetraWindow w, TLumetraStream* central,
                            TLumetraStream* lateral, double centroX, double centroY, TLumetraStream* dadosPac,
                            const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                            const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                            const double* valoresOrto, const TInfosVK* i)
{
    begin(entry);
    window(w);
    in("central", central);
    in("lateral", lateral);
    num("cx", centroX);
    num("cy", centroY);
    in("dados", dadosPac);
    matrix("m", matrizM);
    counts("a", aneis);
    matrix("d", matrizD);
    aux("aux", auxiliares);
    if (valoresOrto)
        add("|orto=%g,%g,%g", valoresOrto[0], valoresOrto[1], valoresOrto[2]);
    else
        add("|orto=null");
    info(i);
    finish();
}

/* "ProcessaMapa" and "ProcessaMapaOrto" share their arguments. */
#define TM_MAP_ENTRY(name)                                                                                   \
    LUMETRA_EXPORT int32_t name(TLumetraWindow w, TLumetraStream* central, TLumetraStream* lateral,          \
                                double centroX, double centroY, TLumetraStream* dadosPac,                    \
                                const TLumetraMatrixRow* matrizM, const int32_t* aneis,                      \
                                const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,                 \
                                const double* valoresOrto, const TInfosVK* i)                                \
    {                                                                                                        \
        mapArguments(#name, w, central, lateral, centroX, centroY, dadosPac, matrizM, aneis, matrizD,        \
                     auxiliares, valoresOrto, i);                                                            \
        return 0;                                                                                            \
    }

#ifdef TM_PROCESSA_MAPA
TM_MAP_ENTRY(ProcessaMapa)
LUMETRA_CHECK_ENTRY(ProcessaMapa, TProcessaMapaFn);
#endif

#ifdef TM_PROCESSA_MAPA_ORTO
TM_MAP_ENTRY(ProcessaMapaOrto)
LUMETRA_CHECK_ENTRY(ProcessaMapaOrto, TProcessaMapaOrtoFn);
#endif

#ifdef TM_VISUALIZAR
LUMETRA_EXPORT int32_t Visualizar(TLumetraWindow w, TLumetraStream* output, TLumetraStream* reserved3,
                                  int32_t reserved4, double centroX, double centroY,
                                  const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                  const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, void* area,
                                  int32_t reserved12, const TInfosVK* i, void* imageControl)
{
    begin("Visualizar");
    window(w);
    out("out", output);
    add("|r3=%s", reserved3 ? "set" : "null");
    integer("r4", reserved4);
    num("cx", centroX);
    num("cy", centroY);
    matrix("m", matrizM);
    counts("a", aneis);
    matrix("d", matrizD);
    aux("aux", auxiliares);
    int zero = 1;
    for (int k = 0; k < LUMETRA_VISUALIZAR_AREA_BYTES; ++k)
        zero = zero && ((const unsigned char*)area)[k] == 0;
    add("|area=%s", zero ? "zero" : "dirty");
    integer("r12", reserved12);
    info(i);
    add("|ctl=%llx", (unsigned long long)(uintptr_t)imageControl);
    finish();
    put(output, "BM" TM_TAG "-mini");
    return 0;
}
LUMETRA_CHECK_ENTRY(Visualizar, TVisualizarFn);
#endif

#ifdef TM_INFO_MAPA
LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)
{
    begin("InfoMapa");
    out("out", output);
    finish();
    LumetraStreamWriteLine(output, "Mapa " TM_TAG);
    LumetraStreamWriteLine(output, TM_INFO_KIND);
    LumetraStreamWriteLine(output, "Descri\xe7\xe3o " TM_TAG); /* Windows-1252 "Descrição" */
    return 0;
}
LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);
#endif

#ifdef TM_INFO
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    begin("Info");
    out("out", output);
    finish();
    LumetraStreamWriteLine(output, "M\xf3"
                                   "dulo " TM_TAG); /* "Módulo" */
    return 0;
}
LUMETRA_CHECK_ENTRY(Info, TInfoFn);
#endif

/* ---- multi-map --------------------------------------------------------------------------- */

#ifdef TM_WIZARD
LUMETRA_EXPORT int32_t Wizard(TLumetraWindow w, TLumetraStream* candidatos, TLumetraStream* selecao,
                              TLumetraStream* extra, const TInfosVK* i)
{
    begin("Wizard");
    window(w);
    in("cand", candidatos);
    out("sel", selecao);
    out("extra", extra);
    info(i);
    finish();
    LumetraStreamWriteLine(selecao, "sel " TM_TAG);
    put(extra, "extra" TM_TAG);
    return result();
}
LUMETRA_CHECK_ENTRY(Wizard, TWizardFn);
#endif

#ifdef TM_WIZARD_DIFERENCIAL
LUMETRA_EXPORT int32_t Wizard(TLumetraWindow w, TLumetraStream* candidatos, TLumetraStream* selecao,
                              TLumetraStream* extra, int32_t ofereceOrto, const TInfosVK* i)
{
    begin("WizardDiferencial");
    window(w);
    in("cand", candidatos);
    out("sel", selecao);
    out("extra", extra);
    integer("orto", ofereceOrto);
    info(i);
    finish();
    LumetraStreamWriteLine(selecao, "sel " TM_TAG);
    return result();
}
LUMETRA_CHECK_ENTRY(Wizard, TWizardDiferencialFn);
#endif

#if defined(TM_PROCESSA_MAPAS) || defined(TM_PROCESSA_MAPAS_ORTO)
TM_HELPER void sequences(const TDadosPac* dadosPac, const TMatrizesAngAnel* matrizesM,
                         const TMatrizesAngAnel* matrizesD)
{
    add("|n=%d,%d,%d", dadosPac->Count, matrizesM->Count, matrizesD->Count);
    for (int k = 0; k < dadosPac->Count; ++k)
        in("dados", dadosPac->Items[k]);
    for (int k = 0; k < matrizesM->Count; ++k)
        matrix("m", matrizesM->Items[k]);
    for (int k = 0; k < matrizesD->Count; ++k)
        matrix("d", matrizesD->Items[k]);
}
#endif

#ifdef TM_PROCESSA_MAPAS
LUMETRA_EXPORT int32_t ProcessaMapas(TLumetraWindow w, const TDadosPac* dadosPac,
                                     const TMatrizesAngAnel* matrizesM, const TMatrizesAng* aneis,
                                     const TMatrizesAngAnel* matrizesD, const TMatPup* auxiliares,
                                     int32_t count, TLumetraStream* extra, const TInfosVK* i)
{
    begin("ProcessaMapas");
    window(w);
    sequences(dadosPac, matrizesM, matrizesD);
    add("|na=%d,%d", aneis->Count, auxiliares->Count);
    for (int k = 0; k < aneis->Count; ++k)
        counts("a", aneis->Items[k]);
    for (int k = 0; k < auxiliares->Count; ++k)
        aux("aux", auxiliares->Items[k]);
    integer("count", count);
    in("extra", extra);
    info(i);
    finish();
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaMapas, TProcessaMapasFn);
#endif

#ifdef TM_PROCESSA_MAPAS_ORTO
LUMETRA_EXPORT int32_t ProcessaMapas(TLumetraWindow w, const TDadosPac* dadosPac,
                                     const TMatrizesAngAnel* matrizesM, const TMatrizesAngAnel* matrizesD,
                                     const double* resumo, const TInfosVK* i)
{
    begin("ProcessaMapasOrto");
    window(w);
    sequences(dadosPac, matrizesM, matrizesD);
    add("|resumo=%g,%g", resumo[0], resumo[15]);
    info(i);
    finish();
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaMapas, TProcessaMapasOrtoFn);
#endif

/* ---- contact lens and aberrometry ---------------------------------------------------------- */

#ifdef TM_PROCESSA_LENTE
LUMETRA_EXPORT int32_t ProcessaLente(TLumetraWindow w, TLumetraStream* central, TLumetraStream* dadosPac,
                                     double centroX, double centroY, const TLumetraMatrixRow* matrizM,
                                     const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                                     const TInfosVK* i, const TPathsVK* p)
{
    begin("ProcessaLente");
    window(w);
    in("central", central);
    in("dados", dadosPac);
    num("cx", centroX);
    num("cy", centroY);
    matrix("m", matrizM);
    counts("a", aneis);
    matrix("d", matrizD);
    info(i);
    paths(p);
    finish();
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaLente, TProcessaLenteFn);
#endif

#ifdef TM_PROCESSA_ABERROMETRIA
LUMETRA_EXPORT int32_t ProcessaAberrometria(TLumetraWindow w, TLumetraMatrixRow* matrizM,
                                            TLumetraMatrixRow* matrizD, int32_t* aneis, const char* coneType,
                                            uint8_t ringCount, uint8_t modelType, double param8,
                                            double correctionFactor, double z0, int32_t param11,
                                            int32_t param12, int32_t param13, TLumetraStream* dadosPac,
                                            TLumetraStream* clinica)
{
    begin("ProcessaAberrometria");
    window(w);
    matrix("m", matrizM);
    matrix("d", matrizD);
    counts("a", aneis);
    text("cone", coneType);
    integer("rings", ringCount);
    integer("model", modelType);
    num("p8", param8);
    num("cf", correctionFactor);
    num("z0", z0);
    integer("p11", param11);
    integer("p12", param12);
    integer("p13", param13);
    in("dados", dadosPac);
    in("clinica", clinica);
    finish();
    /* The copies are the module's to change. */
    matrizM[0][0] = -1;
    matrizD[0][0] = -1;
    aneis[0] = -1;
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaAberrometria, TProcessaAberrometriaFn);
#endif

/* ---- backup ------------------------------------------------------------------------------ */

#ifdef TM_INFO_BACKUP
LUMETRA_EXPORT int32_t InfoBackup(TLumetraWindow w, TLumetraStream* resumo, int32_t param3)
{
    begin("InfoBackup");
    window(w);
    out("resumo", resumo);
    integer("p3", param3);
    finish();
    LumetraStreamWriteLine(resumo, "Resumo " TM_TAG);
    return 'E';
}
LUMETRA_CHECK_ENTRY(InfoBackup, TInfoBackupFn);
#endif

#ifdef TM_BACKUP_ROOT
LUMETRA_EXPORT int32_t LumetraBackupRoot(TLumetraStream* output)
{
    LumetraStreamWriteLine(output, "/media/backup" TM_TAG);
    return 0;
}
LUMETRA_CHECK_ENTRY(LumetraBackupRoot, TLumetraBackupRootFn);
#endif

#ifdef TM_CRIAR_BACKUP
LUMETRA_EXPORT int32_t CriarBackup(TLumetraWindow w, TLumetraStream* exames, TLumetraStream* resExames,
                                   TLumetraStream* laudos, TLumetraStream* resLaudos, int32_t param6,
                                   const char* examsDir, const char* reportsDir)
{
    begin("CriarBackup");
    window(w);
    in("exames", exames);
    out("resExames", resExames);
    in("laudos", laudos);
    out("resLaudos", resLaudos);
    integer("p6", param6);
    text("examsDir", examsDir);
    text("reportsDir", reportsDir);
    finish();
    LumetraStreamWriteLine(resExames, "VK130001");
    LumetraStreamWriteLine(resLaudos, "VK130002");
    return result();
}
LUMETRA_CHECK_ENTRY(CriarBackup, TCriarBackupFn);
#endif

#ifdef TM_RESTAURAR_BACKUP
LUMETRA_EXPORT int32_t RestaurarBackup(TLumetraWindow w, const char* examsDir, const char* reportsDir)
{
    begin("RestaurarBackup");
    window(w);
    text("examsDir", examsDir);
    text("reportsDir", reportsDir);
    finish();
    return result();
}
LUMETRA_CHECK_ENTRY(RestaurarBackup, TRestaurarBackupFn);
#endif

/* A module built with no entry at all still has one symbol of its own. */
LUMETRA_EXPORT int32_t TestModuleTag(void);
LUMETRA_EXPORT int32_t TestModuleTag(void)
{
    return TM_TAG[0];
}
