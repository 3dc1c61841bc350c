#include "UBBackupDLL.h"

#include "ModuleCall.h"
#include "ModuleText.h"

namespace lumetra {

namespace {
enum Slot { SlotInfoBackup, SlotCriarBackup, SlotRestaurarBackup, SlotBackupRoot };
// The value only the backup module gives a meaning to; every caller passes it.
constexpr int32_t kBackupSelector = 3;
} // namespace

UBBackupDLL::UBBackupDLL()
    : BoundModule({LUMETRA_ENTRY_INFO_BACKUP, LUMETRA_ENTRY_CRIAR_BACKUP, LUMETRA_ENTRY_RESTAURAR_BACKUP,
                   LUMETRA_ENTRY_BACKUP_ROOT},
                  [](const ModuleBinding& b) {
                      return b.found(SlotInfoBackup) && b.found(SlotCriarBackup) &&
                             b.found(SlotRestaurarBackup);
                  })
{
}

std::optional<int32_t> UBBackupDLL::InfoBackup(void* window, ModuleStream& resumo)
{
    const auto fn = m_binding.entry<TInfoBackupFn>(SlotInfoBackup);
    if (!fn)
        return std::nullopt;
    const int32_t r = fn(window, detail::output(resumo), kBackupSelector);
    resumo.rewind();
    return r;
}

QString UBBackupDLL::backupRoot(int32_t driveLetter)
{
    if (const auto fn = m_binding.entry<TLumetraBackupRootFn>(SlotBackupRoot)) {
        ModuleStream out;
        fn(detail::output(out));
        const QStringList lines = out.lines();
        return lines.isEmpty() ? QString() : lines.first();
    }
    if (driveLetter <= 0 || driveLetter > 0xFF)
        return QString();
    return QString(QChar(driveLetter)) + QStringLiteral(":/");
}

std::optional<int32_t> UBBackupDLL::CriarBackup(void* window, ModuleStream& exames, ModuleStream& resExames,
                                                ModuleStream& laudos, ModuleStream& resLaudos,
                                                const QString& examsDir, const QString& reportsDir)
{
    const auto fn = m_binding.entry<TCriarBackupFn>(SlotCriarBackup);
    if (!fn)
        return std::nullopt;
    const ModuleText exams(examsDir), reports(reportsDir);
    const int32_t r = fn(window, detail::input(exames), detail::output(resExames), detail::input(laudos),
                         detail::output(resLaudos), kBackupSelector, exams.get(), reports.get());
    detail::rewindAll(resExames, resLaudos);
    return r;
}

std::optional<int32_t> UBBackupDLL::RestaurarBackup(void* window, const QString& examsDir,
                                                    const QString& reportsDir)
{
    const auto fn = m_binding.entry<TRestaurarBackupFn>(SlotRestaurarBackup);
    if (!fn)
        return std::nullopt;
    const ModuleText exams(examsDir), reports(reportsDir);
    return fn(window, exams.get(), reports.get());
}

} // namespace lumetra
