/* Backup modules that misbehave, one per variant: FB_MINUS1 fails with -1 after writing labels,
 * FB_SHORT answers one exam label too few, FB_LONG answers labels of 11 characters. They name
 * the medium from LUMETRA_BACKUP_MIDIA as the reference module does and copy nothing. */
/* As a vendor builds one: against the contract and the medium layout headers alone. */
#include <lumetra_backup_medium.h>
#include <lumetra_module.h>

#include <stdlib.h>
#include <string.h>

static int32_t countLines(TLumetraStream* s)
{
    char buffer[65536];
    int64_t n;
    int32_t lines = 0;
    s->Seek(s, 0);
    n = s->Read(s, buffer, (int64_t)sizeof buffer);
    for (int64_t i = 0; i < n; ++i)
        if (buffer[i] == '\n')
            ++lines;
    return lines;
}

static void labels(TLumetraStream* out, int32_t count)
{
#if defined(FB_LONG)
    const char* label = "VK130001XYZ";
#else
    const char* label = "VK130001";
#endif
    out->Clear(out);
    for (int32_t i = 0; i < count; ++i)
        LumetraStreamWriteLine(out, label);
    LumetraStreamRewind(out);
}

LUMETRA_EXPORT int32_t InfoBackup(TLumetraWindow window, TLumetraStream* resumo, int32_t param3)
{
    (void)window;
    (void)param3;
    LumetraStreamWriteLine(resumo, "Modulo de teste");
    for (int i = 0; i < 4; ++i)
        LumetraStreamWriteLine(resumo, "-");
    LumetraStreamWriteLine(resumo, "Ultimo backup realizado: 01/01/2007 00:00:00");
    return 'M';
}

LUMETRA_EXPORT int32_t LumetraBackupRoot(TLumetraStream* output)
{
    const char* medium = getenv("LUMETRA_BACKUP_MIDIA");
    if (medium && *medium)
        LumetraStreamWriteLine(output, medium);
    return 0;
}

LUMETRA_EXPORT int32_t CriarBackup(TLumetraWindow window, TLumetraStream* exames, TLumetraStream* resExames,
                                   TLumetraStream* laudos, TLumetraStream* resLaudos, int32_t param6,
                                   const char* examsDir, const char* reportsDir)
{
    int32_t exams = countLines(exames) / 3;
    (void)window;
    (void)param6;
    (void)examsDir;
    (void)reportsDir;
#if defined(FB_SHORT)
    if (exams > 0)
        --exams;
#endif
    labels(resExames, exams);
    labels(resLaudos, countLines(laudos));
#if defined(FB_MINUS1)
    return -1;
#else
    return 0;
#endif
}

LUMETRA_EXPORT int32_t RestaurarBackup(TLumetraWindow window, const char* examsDir, const char* reportsDir)
{
    (void)window;
    (void)examsDir;
    (void)reportsDir;
    return -1;
}
