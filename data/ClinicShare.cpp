#include "ClinicShare.h"

#include "SaveRetry.h"
#include "SchemaUpgrade.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace lumetra {

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

const QString kMountHint = QStringLiteral(
    "Monte o compartilhamento da clínica nessa pasta (por exemplo, \"sudo mount /mnt/clinica\" ou pelo "
    "gerenciador de arquivos), confira com o técnico da clínica se o servidor de arquivos está ligado e abra "
    "o "
    "programa novamente.");

QString readMarker(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.read(200)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool inside(const QString& dir, const QString& folder)
{
    const QString d = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return d == f || d.startsWith(f + QLatin1Char('/'));
}

} // namespace

ClinicShareError::ClinicShareError(const ShareCheck& check)
    : std::runtime_error(check.text.toStdString()), m_check(check)
{
}

ShareCheck checkClinicShare(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir)
{
    const ConnectionSettings& s = dm.connectionSettings();
    if (!s.clinicMode())
        return {};
    const QString folder = QDir::cleanPath(s.sharedFolder);
    const QFileInfo info(folder);
    // An unmounted share is an empty mount point (or none at all): nothing of the clinic is lost.
    if (!info.isDir() || QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return {
            ShareFault::Missing,
            QStringLiteral("A pasta da clínica %1 não está disponível: o compartilhamento de rede não está "
                           "montado. Os exames e laudos da clínica ficam nele e não foram perdidos.\n\n")
                    .arg(QDir::toNativeSeparators(folder)) +
                kMountHint};
    const QString identity = databaseIdentity(dm);
    if (identity.isEmpty())
        return {ShareFault::NoIdentity,
                QStringLiteral(
                    "O banco de dados da clínica ainda não tem identidade, e a pasta da clínica %1 não pode "
                    "ser conferida. Atualize o banco de dados (abra o programa numa estação com a senha do "
                    "administrador) e tente novamente.")
                    .arg(QDir::toNativeSeparators(folder))};
    const QString marker = readMarker(QDir(folder).filePath(kShareMarkerName));
    if (marker != identity) {
        qCWarning(lcDatabase).noquote()
            << "shared folder" << folder << "carries marker"
            << (marker.isEmpty() ? QStringLiteral("(none)") : marker) << "; the database is" << identity;
        return {ShareFault::WrongShare,
                QStringLiteral(
                    "A pasta %1 não é a pasta da clínica deste banco de dados: %2 %3. Ela pode ser a pasta "
                    "de outra clínica, uma cópia, ou a pasta local de um compartilhamento que não está "
                    "montado. Nada foi gravado nela. Se esta é de fato a pasta da clínica e ainda não tem a "
                    "marca (uma "
                    "clínica de antes desta versão), o técnico a cria uma vez com \"lumetra-cli "
                    "share-mark\".\n\n")
                        .arg(QDir::toNativeSeparators(folder), kShareMarkerName,
                             marker.isEmpty() ? QStringLiteral("não existe nela")
                                              : QStringLiteral("é de outro banco de dados")) +
                    kMountHint};
    }
    for (const auto& [key, dir] :
         {std::pair{QStringLiteral("EXAMES"), examsDir}, std::pair{QStringLiteral("LAUDOS"), reportsDir}})
        if (!inside(dir, folder))
            return {ShareFault::OutsideShare,
                    QStringLiteral(
                        "Numa clínica com servidor, a pasta %1 (DIRETORIOS, %2 do arquivo de configurações) "
                        "deve ficar dentro da pasta da clínica %3. Corrija o arquivo de configurações ou "
                        "prepare a estação de novo (tools/provision.sh).")
                        .arg(QDir::toNativeSeparators(dir), key, QDir::toNativeSeparators(folder))};
    return {};
}

bool writeShareMarker(const QString& folder, const QString& identity, QString* error)
{
    const QString path = QDir(folder).filePath(kShareMarkerName);
    const QString existing = readMarker(path);
    if (existing == identity)
        return true;
    if (!existing.isEmpty() || QFileInfo::exists(path)) {
        if (error)
            *error =
                QStringLiteral("A pasta %1 já é a pasta de outro banco de dados (%2); ela não foi alterada.")
                    .arg(QDir::toNativeSeparators(folder), kShareMarkerName);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Não foi possível criar a pasta da clínica %1.")
                         .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QSaveFile f(path);
    const QByteArray text = identity.toLatin1() + "\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QString missingExamFileText(TDMPrincipal& dm, int examCode, const QString& prefix)
{
    for (const char* suffix : {"m.txt", "d.txt", "a.txt"}) {
        const QString path = prefix + QLatin1String(suffix);
        if (QFileInfo(path).isFile())
            continue;
        QString text =
            QStringLiteral(
                "Arquivo %1 do exame %2 não encontrado.\nProcurado em: %3\nO exame foi gravado pela %4.")
                .arg(QLatin1String(suffix))
                .arg(examCode)
                .arg(QDir::toNativeSeparators(path), examWorkstation(dm, examCode));
        const ConnectionSettings& s = dm.connectionSettings();
        if (s.clinicMode())
            text += QStringLiteral(
                        "\n\nOs exames da clínica ficam na pasta da clínica %1: confira se ela está montada "
                        "nesta estação e se o exame foi gravado depois de a estação que o gravou usar essa "
                        "pasta.")
                        .arg(QDir::toNativeSeparators(s.sharedFolder));
        else
            text +=
                QStringLiteral("\n\nSe o exame foi feito noutra estação, os arquivos estão no disco dela.");
        return text;
    }
    return {};
}

bool requireClinicShare(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir)
{
    const ShareCheck check = checkClinicShare(dm, examsDir, reportsDir);
    if (check.ok())
        return true;
    try {
        dm.PDesconectionDataBase();
    } catch (const fb::DbError&) {
    }
    throw ClinicShareError(check);
}

} // namespace lumetra
