/*
 * The optional keratoconus-indices sentence of the eye paragraph (phrases 97 to 99, group 8 of
 * the eye boxes) reaches a database made before it. A database that has them already (made
 * with the phrase library that carries them, or loaded by hand) keeps its own rows untouched.
 */

-- DADOS

INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 97, 'DS', 8, 'Índices de triagem de ceratocone: K central de {K} D, I-S de {IS} D, SRAX de {SRAX}º e KISA% de {KISA}% (classificação: {CLASSE}).'
    FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 97);
INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 98, 'DS', 8, 'Índices de triagem de ceratocone (K central {K} D, I-S {IS} D, KISA% {KISA}%): {CLASSE}.'
    FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 98);
INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 99, 'DS', 8, ''
    FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 99);
