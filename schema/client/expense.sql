-- The expense chart of accounts, the appropriations and their initial forecast, with the
-- budget level setting, the view of appropriations by codes and the per-appropriation view of
-- budgeted expense that the portal reads.
\set ON_ERROR_STOP on

-- Expense accounts of a year; (year, code) is an account's identity. Codes have 19 digits.
CREATE TABLE shcontabil.tbplanodespesa (
    idplanodespesa integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdcontadespesa numeric(25, 0) NOT NULL,
    nmcontadespesa varchar(250),
    flrecebelancamento char(1),
    CONSTRAINT ukplanodespesa UNIQUE (cdanoexercicio, cdcontadespesa)
);

-- Appropriations: the year and nine ids found by code. A code that found no row leaves its id
-- NULL; such a row is still one appropriation, so NULLs compare equal in the key.
CREATE TABLE shcontabil.tbdespesa (
    iddespesa integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    idorgao integer REFERENCES shcontabil.tborgao,
    idunidade integer REFERENCES shcontabil.tbunidade,
    idfuncao integer REFERENCES shcontabil.tbfuncao,
    idsubfuncao integer REFERENCES shcontabil.tbsubfuncao,
    idprograma integer REFERENCES shcontabil.tbprograma,
    idprojetoatividade integer REFERENCES shcontabil.tbprojetoatividade,
    idplanodespesa integer REFERENCES shcontabil.tbplanodespesa,
    idvinculorecurso integer REFERENCES shcontabil.tbvinculorecurso,
    CONSTRAINT ukdespesa UNIQUE NULLS NOT DISTINCT (cdanoexercicio, idunidadegestora, idorgao,
        idunidade, idfuncao, idsubfuncao, idprograma, idprojetoatividade, idplanodespesa,
        idvinculorecurso)
);

-- Each appropriation with its year and nine codes (NULL where its id is NULL).
CREATE VIEW shcontabil.vwdespesa AS
    SELECT de.iddespesa, de.cdanoexercicio, ug.cdunidadegestora, og.cdorgao, un.cdunidade,
           fu.cdfuncao, sf.cdsubfuncao, pg.cdprograma, pa.cdprojetoatividade,
           pd.cdcontadespesa, vr.cdvinculorecurso
    FROM shcontabil.tbdespesa de
    LEFT JOIN shcontabil.tbunidadegestora ug ON ug.idunidadegestora = de.idunidadegestora
    LEFT JOIN shcontabil.tborgao og ON og.idorgao = de.idorgao
    LEFT JOIN shcontabil.tbunidade un ON un.idunidade = de.idunidade
    LEFT JOIN shcontabil.tbfuncao fu ON fu.idfuncao = de.idfuncao
    LEFT JOIN shcontabil.tbsubfuncao sf ON sf.idsubfuncao = de.idsubfuncao
    LEFT JOIN shcontabil.tbprograma pg ON pg.idprograma = de.idprograma
    LEFT JOIN shcontabil.tbprojetoatividade pa ON pa.idprojetoatividade = de.idprojetoatividade
    LEFT JOIN shcontabil.tbplanodespesa pd ON pd.idplanodespesa = de.idplanodespesa
    LEFT JOIN shcontabil.tbvinculorecurso vr ON vr.idvinculorecurso = de.idvinculorecurso;

-- Initial forecast of expense: amounts authorised by the budget law, each on an appropriation.
-- Replaced per year on every run, by the appropriations of the year: a row without one would
-- never be replaced, so it is refused.
CREATE TABLE shcontabil.tbdespesaprevista (
    iddespesaprevista integer PRIMARY KEY,
    iddespesa integer NOT NULL REFERENCES shcontabil.tbdespesa,
    vlprevisto numeric(17, 2)
);
CREATE INDEX ixdespesaprevista_iddespesa ON shcontabil.tbdespesaprevista (iddespesa);

-- Settings of the client per year: "E" when the budget is managed at element level.
CREATE TABLE shglobal.tbconfiguracao (
    cdanoexercicio integer PRIMARY KEY,
    flnivelorcamento char(1)
);

-- Budgeted expense per appropriation. The forecast for now; changes and execution join it
-- with their own tables.
CREATE MATERIALIZED VIEW shcontabil.vworcamentoexecucaodespesa AS
    SELECT de.iddespesa, de.cdanoexercicio, de.idunidadegestora, de.idorgao, de.idunidade,
           de.idfuncao, de.idsubfuncao, de.idprograma, de.idprojetoatividade,
           de.idplanodespesa, de.idvinculorecurso,
           coalesce((SELECT sum(dp.vlprevisto) FROM shcontabil.tbdespesaprevista dp
                     WHERE dp.iddespesa = de.iddespesa), 0) AS vlprevisto
    FROM shcontabil.tbdespesa de;

