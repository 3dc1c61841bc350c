/*
 * Small modules for the start-up and about tests, one variant per TEST_VARIANT:
 *   1 single map (3 lines)       2 multi-map wizard (3 lines)
 *   3 map with only 2 lines      4 no information entry at all
 *   5 capture/processing module with "Info"
 *   6 map with a kind that is no number (3 lines)
 */
#include <lumetra_module.h>

#include <stddef.h>

#if TEST_VARIANT == 1
static const char* const kLines[] = {"Mapa de Refra\xE7\xE3o", "1", "Mapa simples de teste"};
#elif TEST_VARIANT == 2
static const char* const kLines[] = {"Compara\xE7\xE3o", "2", "Assistente de teste"};
#elif TEST_VARIANT == 3
static const char* const kLines[] = {"Duas linhas", "1"};
#elif TEST_VARIANT == 5
static const char* const kLines[] = {"M\xF3"
                                     "dulo de captura de teste",
                                     "segunda linha"};
#elif TEST_VARIANT == 6
static const char* const kLines[] = {"Tipo estranho", "x", "Sem tipo"};
#endif

#if TEST_VARIANT != 4
static void writeLines(TLumetraStream* output)
{
    for (size_t i = 0; i < sizeof(kLines) / sizeof(kLines[0]); ++i)
        LumetraStreamWriteLine(output, kLines[i]);
}
#endif

#if TEST_VARIANT == 5
LUMETRA_EXPORT int32_t Info(TLumetraStream* output);
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    writeLines(output);
    return 0;
}
LUMETRA_CHECK_ENTRY(Info, TInfoFn);
#elif TEST_VARIANT != 4
LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output);
LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)
{
    writeLines(output);
    return 0;
}
LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);
#else
LUMETRA_EXPORT int32_t NadaAqui(void);
LUMETRA_EXPORT int32_t NadaAqui(void)
{
    return 0;
}
#endif
