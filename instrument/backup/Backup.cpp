// The reference backup module's entry points. With a calling window the copy shows its own
// progress dialog (the file being copied and the bytes so far); without one it runs silently.
#include "BackupModule.h"

#include "TextCodec.h"

#include <lumetra_module.h>

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

#include <memory>

using namespace lumetra;
using namespace lumetra::backupmodule;

namespace {

QByteArray readAll(TLumetraStream* stream)
{
    QByteArray bytes;
    if (!stream)
        return bytes;
    const int64_t size = stream->Size(stream);
    if (size <= 0 || !stream->Seek(stream, 0))
        return bytes;
    bytes.resize(qsizetype(size));
    const int64_t n = stream->Read(stream, bytes.data(), size);
    bytes.resize(qsizetype(qMax<int64_t>(n, 0)));
    return bytes;
}

QStringList readLines(TLumetraStream* stream)
{
    QStringList lines;
    for (const QByteArray& raw : readAll(stream).split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        lines << fromWin1252(line);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(TLumetraStream* stream, const QStringList& lines)
{
    if (!stream)
        return;
    stream->Clear(stream);
    for (const QString& line : lines)
        (void)LumetraStreamWriteLine(stream, toWin1252(line).constData());
    LumetraStreamRewind(stream);
}

QString text(const char* value)
{
    return fromWin1252(value);
}

/// The progress dialog over the calling window; nothing without one.
class ProgressWindow
{
public:
    ProgressWindow(TLumetraWindow window, const QString& title)
    {
        auto* parent = static_cast<QWidget*>(window);
        if (!parent || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_dialog = std::make_unique<QProgressDialog>(parent);
        m_dialog->setObjectName(QStringLiteral("dlgProgressoBackup"));
        m_dialog->setWindowTitle(title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        m_dialog->setRange(0, 1000);
        m_dialog->setMinimumWidth(420);
    }
    Progress callback()
    {
        return [this](const QString& file, qint64 done, qint64 total) {
            if (!m_dialog)
                return true;
            m_dialog->setLabelText(
                QStringLiteral("%1\n%2 KB de %3 KB").arg(file).arg(done / 1024).arg(total / 1024));
            m_dialog->setValue(total > 0 ? int(done * 1000 / total) : 1000);
            QCoreApplication::processEvents();
            return !m_dialog->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

LUMETRA_DEFINE_CONTRACT_VERSION()

LUMETRA_EXPORT int32_t InfoBackup(TLumetraWindow window, TLumetraStream* resumo, int32_t param3);
LUMETRA_EXPORT int32_t LumetraBackupRoot(TLumetraStream* output);
LUMETRA_EXPORT int32_t CriarBackup(TLumetraWindow window, TLumetraStream* exames, TLumetraStream* resExames,
                                   TLumetraStream* laudos, TLumetraStream* resLaudos, int32_t param6,
                                   const char* examsDir, const char* reportsDir);
LUMETRA_EXPORT int32_t RestaurarBackup(TLumetraWindow window, const char* examsDir, const char* reportsDir);

int32_t InfoBackup(TLumetraWindow, TLumetraStream* resumo, int32_t)
{
    try {
        const Config config = currentConfig();
        writeLines(resumo, summary(config));
        // A medium here is a directory that LumetraBackupRoot names; the letter only says "there is one".
        return config.medium.isEmpty() ? 0 : int32_t('M');
    } catch (...) {
        return 0;
    }
}

int32_t LumetraBackupRoot(TLumetraStream* output)
{
    try {
        const Config config = currentConfig();
        writeLines(output, config.medium.isEmpty() ? QStringList{} : QStringList{config.medium});
    } catch (...) {
    }
    return 0;
}

int32_t CriarBackup(TLumetraWindow window, TLumetraStream* exames, TLumetraStream* resExames,
                    TLumetraStream* laudos, TLumetraStream* resLaudos, int32_t, const char* examsDir,
                    const char* reportsDir)
{
    try {
        if (resExames)
            resExames->Clear(resExames);
        if (resLaudos)
            resLaudos->Clear(resLaudos);
        ProgressWindow progress(window, QStringLiteral("Copiando para a mídia de backup"));
        const CopyOutcome out = createBackup(currentConfig(), readLines(exames), readLines(laudos),
                                             text(examsDir), text(reportsDir), progress.callback());
        if (out.result < 0)
            return -1;
        // Each result line: the label, a tab, the digests of the item's files on the medium.
        auto withDigests = [](const QStringList& labels, const QStringList& digests) {
            QStringList lines;
            for (int k = 0; k < labels.size(); ++k)
                lines << labels[k] + u'\t' + digests.value(k);
            return lines;
        };
        writeLines(resExames, withDigests(out.examLabels, out.examDigests));
        writeLines(resLaudos, withDigests(out.reportLabels, out.reportDigests));
        return out.result;
    } catch (...) {
        return -1;
    }
}

int32_t RestaurarBackup(TLumetraWindow window, const char* examsDir, const char* reportsDir)
{
    try {
        ProgressWindow progress(window, QStringLiteral("Restaurando da mídia de backup"));
        return restoreBackup(currentConfig(), text(examsDir), text(reportsDir), progress.callback()).result;
    } catch (...) {
        return -1;
    }
}
