/*
 * Name and text searches ignore accents and case: users type "conceicao" for "Conceição".
 *
 * The searches compare the column under the WIN_PTBR collation of WIN1252 (case- and
 * accent-insensitive). The prefix search of a patient's name, run on every key stroke over
 * the whole patient table, reads this index on the name under that collation: the query's
 * expression "NOME COLLATE WIN_PTBR" must stay written exactly as the index's.
 * The "containing" searches (LIKE '%...%') read the table whatever the index, as before.
 */
CREATE INDEX IDX_PACIENTES_NOME_BUSCA ON PACIENTES COMPUTED BY (NOME COLLATE WIN_PTBR);
CREATE INDEX IDX_MEDICOS_NOME_BUSCA ON MEDICOS COMPUTED BY (NOME COLLATE WIN_PTBR);
-- DADOS
