/*
 * A digest of each exam's and report's files, recorded when they are saved, so that a file
 * changed afterwards (a disk fault, a hand edit, a restore from elsewhere) is noticed when it
 * is loaded again instead of giving plausible wrong numbers.
 *  - EXAMES.RESUMOARQUIVOS: "d.txt=<sha256 hex>;m.txt=<sha256 hex>;a.txt=<sha256 hex>".
 *  - LAUDOS.RESUMOARQUIVO: the sha256 hex of the report file.
 * NULL on rows saved before this step: those files cannot be checked.
 */

ALTER TABLE EXAMES ADD RESUMOARQUIVOS VARCHAR(400);
ALTER TABLE LAUDOS ADD RESUMOARQUIVO VARCHAR(80);
