/*
 * The database's identity and the workstation that saved each exam and report.
 *  - BANCO holds one row: a UUID made once, when this step runs, and the time it was made. A
 *    clinic's shared folder carries the same identity in its marker file, so a workstation can
 *    tell its own clinic's folder from another's.
 *  - EXAMES.ESTACAO and LAUDOS.ESTACAO: the name of the workstation that saved the row; NULL on
 *    rows saved before this step (nobody knows where they were taken).
 */

CREATE TABLE BANCO (
    IDENTIDADE VARCHAR(36) NOT NULL,
    CRIADOEM   TIMESTAMP NOT NULL,
    CONSTRAINT PK_BANCO PRIMARY KEY (IDENTIDADE)
);

ALTER TABLE EXAMES ADD ESTACAO VARCHAR(63);
ALTER TABLE LAUDOS ADD ESTACAO VARCHAR(63);

-- DADOS

INSERT INTO BANCO (IDENTIDADE, CRIADOEM)
    SELECT UUID_TO_CHAR(GEN_UUID()), CURRENT_TIMESTAMP FROM RDB$DATABASE
    WHERE NOT EXISTS (SELECT 1 FROM BANCO);
