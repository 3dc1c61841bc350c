/*
 * Brings a database made before the inserts handed back their codes up to the base schema:
 * the four insert procedures return the new row's code (output Codigo, from INSERT ...
 * RETURNING), and the astigmatism-degree group of the phrase library gains its blank choice.
 * Only such a database runs this step (it reads as version 0); the parameters stay as they
 * were, so every caller of the old procedures still works.
 */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE InsertMedicos (
    Nome VARCHAR(50), Rg VARCHAR(15), CPF VARCHAR(11), Crm VARCHAR(15), Sexo VARCHAR(1),
    EstadoCivil VARCHAR(1), Conjuge VARCHAR(25), DataNascimento VARCHAR(10),
    Naturalidade VARCHAR(40), NaturalidadeEstado VARCHAR(2), Pai VARCHAR(50), Mae VARCHAR(50),
    Rua VARCHAR(40), Complemento VARCHAR(25), Bairro VARCHAR(30), Cidade VARCHAR(40),
    Estado VARCHAR(2), Cep VARCHAR(9), Fone VARCHAR(11), Celular VARCHAR(11))
RETURNS (Codigo INTEGER)
AS
BEGIN
    INSERT INTO MEDICOS (CODIGO, NOME, RG, CPF, CRM, SEXO, ESTADOCIVIL, CONJUGE, DATANASCIMENTO,
        NATURALIDADE, NATURALIDADEESTADO, PAI, MAE, RUA, COMPLEMENTO, BAIRRO, CIDADE, ESTADO, CEP,
        FONE, CELULAR)
    VALUES (GEN_ID(Codigo_Medicos, 1), :Nome, :Rg, :CPF, :Crm, :Sexo, :EstadoCivil, :Conjuge,
        :DataNascimento, :Naturalidade, :NaturalidadeEstado, :Pai, :Mae, :Rua, :Complemento,
        :Bairro, :Cidade, :Estado, :Cep, :Fone, :Celular)
    RETURNING CODIGO INTO :Codigo;
END^

CREATE OR ALTER PROCEDURE InsertPacientes (
    Nome VARCHAR(50), Rg VARCHAR(15), CPF VARCHAR(11), Sexo VARCHAR(1), EstadoCivil VARCHAR(1),
    Conjuge VARCHAR(25), DataNascimento VARCHAR(10), Naturalidade VARCHAR(40),
    NaturalidadeEstado VARCHAR(2), Pai VARCHAR(50), Mae VARCHAR(50), Rua VARCHAR(40),
    Complemento VARCHAR(25), Bairro VARCHAR(30), Cidade VARCHAR(40), Estado VARCHAR(2),
    Cep VARCHAR(9), Fone VARCHAR(11), Celular VARCHAR(11), Convenio VARCHAR(50),
    Profissao VARCHAR(40), TipoSang VARCHAR(3), DtCadastro DATE, TotalExames INTEGER)
RETURNS (Codigo INTEGER)
AS
BEGIN
    INSERT INTO PACIENTES (CODIGO, NOME, RG, CPF, SEXO, ESTADOCIVIL, CONJUGE, DATANASCIMENTO,
        NATURALIDADE, NATURALIDADEESTADO, PAI, MAE, RUA, COMPLEMENTO, BAIRRO, CIDADE, ESTADO, CEP,
        FONE, CELULAR, CONVENIO, PROFISSAO, TIPOSANG, DTCADASTRO, TOTALEXAMES)
    VALUES (GEN_ID(Codigo_Pacientes, 1), :Nome, :Rg, :CPF, :Sexo, :EstadoCivil, :Conjuge,
        :DataNascimento, :Naturalidade, :NaturalidadeEstado, :Pai, :Mae, :Rua, :Complemento,
        :Bairro, :Cidade, :Estado, :Cep, :Fone, :Celular, :Convenio, :Profissao, :TipoSang,
        :DtCadastro, :TotalExames)
    RETURNING CODIGO INTO :Codigo;
END^

CREATE OR ALTER PROCEDURE InsertExames (
    CodPaciente INTEGER, CodResp INTEGER, Data DATE, Hora TIME, Olho VARCHAR(2),
    IndConf DOUBLE PRECISION, TipoExame VARCHAR(5), Backup VARCHAR(10), Diag VARCHAR(240),
    Observacao VARCHAR(240), NumAneis INTEGER, TipoCone VARCHAR(5))
RETURNS (Codigo INTEGER)
AS
BEGIN
    INSERT INTO EXAMES (CODIGO, CODPACIENTE, CODRESP, DATA, HORA, OLHO, INDCONF, TIPOEXAME,
        BACKUP, DIAG, OBSERVACAO, NUMANEL, TIPOCONE)
    VALUES (GEN_ID(Codigo_Exames, 1), :CodPaciente, :CodResp, :Data, :Hora, :Olho, :IndConf,
        :TipoExame, :Backup, :Diag, :Observacao, :NumAneis, :TipoCone)
    RETURNING CODIGO INTO :Codigo;
END^

CREATE OR ALTER PROCEDURE InsertLaudos (CodPaciente INTEGER, MedidaOD INTEGER, MedidaOS INTEGER, Backup VARCHAR(10),
    Data DATE, Hora TIME)
RETURNS (Codigo INTEGER)
AS
BEGIN
    INSERT INTO LAUDOS (CODIGO, CODPACIENTE, MEDIDAOD, MEDIDAOS, BACKUP, DATA, HORA)
    VALUES (GEN_ID(Codigo_Laudos, 1), :CodPaciente, :MedidaOD, :MedidaOS, :Backup, :Data, :Hora)
    RETURNING CODIGO INTO :Codigo;
END^

SET TERM ; ^

-- DADOS

INSERT INTO LAUDOSTEXTO (CODIGO, LOCAL, POSCAIXA, TEXTO)
    SELECT 96, 'DS', 7, '' FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM LAUDOSTEXTO WHERE CODIGO = 96);
