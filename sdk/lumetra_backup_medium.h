/*
 * Lumetra backup medium: the layout a backup module writes into and the host
 * reads back. Plain C, no code: a vendor builds a backup module against this
 * header and lumetra_module.h alone.
 *
 * The medium is a directory (LumetraBackupRoot). Its root holds:
 *
 *   Exames/<patient>/<exam>a.txt    \
 *   Exames/<patient>/<exam>d.txt     > the exam files, byte for byte   MODULE
 *   Exames/<patient>/<exam>m.txt    /
 *   Laudos/<patient>/<report>l.txt    the report files, byte for byte  MODULE
 *   Banco de Dados/DATABASE.GDB       the database (DATABASE.FBK, a    HOST
 *                                     gbak backup, when a server holds it)
 *   BackUp.ini                        the workstation's backup state   HOST
 *                                     file at the last backup
 *   zip.dat                           the disc label, "VK13" and four  HOST
 *                                     digits (VK130007), no line end
 *   SHA256SUMS                        one "<sha256 hex>  <path>" line   HOST
 *                                     per file above, paths relative to
 *                                     the root; "sha256sum -c SHA256SUMS"
 *                                     run in the root checks the medium
 *
 * Codes are decimal without leading zeros. Names outside this layout are
 * never restored.
 *
 * One writer for each file. The module writes only the exam and report files
 * it is given in "CriarBackup", creating Exames/ and Laudos/ as needed, and
 * copies them back in "RestaurarBackup". The host writes everything marked
 * HOST, before (zip.dat) or after (SHA256SUMS, BackUp.ini, the database) the
 * module's call, and is the only writer of the workstation's own BackUp.ini
 * (the module may read it, e.g. DiscoAtual). A module never writes SHA256SUMS,
 * zip.dat or either BackUp.ini.
 *
 * "CriarBackup" result lines (resExames, resLaudos): line k is the label of the
 * k-th item (at most 10 characters, never empty; usually the content of
 * zip.dat), then optionally a TAB and the digests of the item's files as they
 * now lie on the medium:
 *
 *     VK130001<TAB>12/345a.txt=<sha256>;12/345d.txt=<sha256>;12/345m.txt=<sha256>
 *
 * names relative to Exames/ (or Laudos/), lower-case hex. The host checks each
 * digest against the workstation's file and lists it in SHA256SUMS; a module
 * that gives no digests has its copies read back by the host instead. A digest
 * that does not match fails the backup (nothing is marked).
 *
 * "RestaurarBackup" is called only after the host has checked the whole medium:
 * every file SHA256SUMS names present, a regular file (no symbolic link on the
 * way) and matching; no exam or report file that it does not name. The module
 * copies from Exames/ and Laudos/ the files of the layout that have no local
 * file of that name, never follows a link, never replaces a local file, and
 * returns how many it left alone. Files it creates are owner-only (0600,
 * folders 0700). The host then puts the database and the state file back.
 */
#ifndef LUMETRA_BACKUP_MEDIUM_H
#define LUMETRA_BACKUP_MEDIUM_H

#define LUMETRA_MEDIUM_EXAMS_DIR "Exames"
#define LUMETRA_MEDIUM_REPORTS_DIR "Laudos"
#define LUMETRA_MEDIUM_DATABASE_DIR "Banco de Dados"
#define LUMETRA_MEDIUM_DATABASE_FILE "Banco de Dados/DATABASE.GDB"
#define LUMETRA_MEDIUM_SERVER_DATABASE_FILE "Banco de Dados/DATABASE.FBK"
#define LUMETRA_MEDIUM_STATE_FILE "BackUp.ini"
#define LUMETRA_MEDIUM_LABEL_FILE "zip.dat"
#define LUMETRA_MEDIUM_MANIFEST_FILE "SHA256SUMS"
/* Separates a result line's label from its digests; ';' separates digests. */
#define LUMETRA_MEDIUM_DIGEST_SEPARATOR '\t'

#endif /* LUMETRA_BACKUP_MEDIUM_H */
