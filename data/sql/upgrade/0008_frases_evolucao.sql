/*
 * The optional progression sentence of the eye paragraph (phrases 100 to 102, group 9 of the
 * eye boxes): the verdict of the eye's exams over time up to the reported exam, as the
 * "Evolução" window gives it. {EVOLUCAO} takes the verdict, {AVISO} says it is a decision aid.
 * Rows a database already has under these codes are kept.
 */

-- DADOS

INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 100, 'DS', 9, 'Evolução: {EVOLUCAO} ({AVISO}).'
    FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 100);
INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 101, 'DS', 9, '{EVOLUCAO}.'
    FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 101);
INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 102, 'DS', 9, ''
    FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 102);
