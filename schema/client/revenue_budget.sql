-- Revenue budget, collection and budget alterations, with the view the portal reads them
-- through.
\set ON_ERROR_STOP on

-- Budgeted revenue of a year per account, managing unit and resource link.
CREATE TABLE shcontabil.tbreceitaorcada (
    idreceitaorcada integer PRIMARY KEY,
    idplanoreceita integer NOT NULL REFERENCES shcontabil.tbplanoreceita,
    idunidadegestora integer NOT NULL REFERENCES shcontabil.tbunidadegestora,
    idvinculorecurso integer NOT NULL REFERENCES shcontabil.tbvinculorecurso,
    cdanoexercicio integer NOT NULL,
    vlorcado numeric(18, 2),
    CONSTRAINT ukreceitaorcada
        UNIQUE (cdanoexercicio, idplanoreceita, idunidadegestora, idvinculorecurso)
);

-- Net collected revenue of a month per account, managing unit and resource link; deductions
-- negative. Pronim does not write the FUNDEB flag.
CREATE TABLE shcontabil.tbreceitaarrecadada (
    idreceitaarrecadada integer PRIMARY KEY,
    idplanoreceita integer NOT NULL REFERENCES shcontabil.tbplanoreceita,
    idunidadegestora integer NOT NULL REFERENCES shcontabil.tbunidadegestora,
    idvinculorecurso integer NOT NULL REFERENCES shcontabil.tbvinculorecurso,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL CHECK (cdmesreferencia BETWEEN 1 AND 12),
    fldeducaofundeb char(1) NOT NULL DEFAULT 'N',
    vlarrecadado numeric(18, 2),
    CONSTRAINT ukreceitaarrecadada UNIQUE (cdanoexercicio, cdmesreferencia, idplanoreceita,
                                           idunidadegestora, idvinculorecurso)
);

-- Collection staged by the Elotech variant, one row per resource share, summed into
-- tbreceitaarrecadada. No natural key: a source row may give several parts of one key. Ids
-- not found stay empty here and are refused by the final table.
CREATE TABLE shsincronizacao.tbreceitaarrecadadatmp (
    idreceitaarrecadadatmp integer PRIMARY KEY,
    idunidadegestora integer,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    idplanoreceita integer,
    idvinculorecurso integer,
    fldeducaofundeb char(1),
    vlarrecadado numeric(18, 2)
);

-- Changes to the revenue budget during the year (re-estimates, decrees) by month; the year is
-- that of the account.
CREATE TABLE shcontabil.tbalteracaoreceita (
    idalteracaoreceita integer PRIMARY KEY,
    idplanoreceita integer NOT NULL REFERENCES shcontabil.tbplanoreceita,
    idunidadegestora integer NOT NULL REFERENCES shcontabil.tbunidadegestora,
    idvinculorecurso integer NOT NULL REFERENCES shcontabil.tbvinculorecurso,
    cdmesalteracao integer NOT NULL CHECK (cdmesalteracao BETWEEN 1 AND 12),
    fltipoalteracao varchar(10) NOT NULL DEFAULT '',
    vlalteracao numeric(18, 2),
    CONSTRAINT ukalteracaoreceita UNIQUE (idplanoreceita, idunidadegestora, idvinculorecurso,
                                          cdmesalteracao, fltipoalteracao)
);

-- Per year and revenue account with budget, alterations or collection: the budget, the
-- alterations, the updated budget and the collection, in total and by month. Refreshed by the
-- revenue budget and collection items.
CREATE MATERIALIZED VIEW shcontabil.vworcamentoexecucaoreceita AS
WITH orcado AS (
    SELECT idplanoreceita, sum(vlorcado) AS vlorcado
    FROM shcontabil.tbreceitaorcada GROUP BY idplanoreceita
), alterado AS (
    SELECT idplanoreceita, sum(vlalteracao) AS vlalteracao
    FROM shcontabil.tbalteracaoreceita GROUP BY idplanoreceita
), arrecadado AS (
    SELECT idplanoreceita,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 1) AS vlarrecadadomes01,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 2) AS vlarrecadadomes02,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 3) AS vlarrecadadomes03,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 4) AS vlarrecadadomes04,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 5) AS vlarrecadadomes05,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 6) AS vlarrecadadomes06,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 7) AS vlarrecadadomes07,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 8) AS vlarrecadadomes08,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 9) AS vlarrecadadomes09,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 10) AS vlarrecadadomes10,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 11) AS vlarrecadadomes11,
        sum(vlarrecadado) FILTER (WHERE cdmesreferencia = 12) AS vlarrecadadomes12,
        sum(vlarrecadado) AS vlarrecadado
    FROM shcontabil.tbreceitaarrecadada GROUP BY idplanoreceita
)
SELECT
    pr.idplanoreceita,
    pr.cdanoexercicio,
    pr.cdcontareceita,
    pr.nmcontareceita,
    coalesce(o.vlorcado, 0.00) AS vlorcado,
    coalesce(al.vlalteracao, 0.00) AS vlalteracao,
    coalesce(o.vlorcado, 0.00) + coalesce(al.vlalteracao, 0.00) AS vlorcadoatualizado,
    coalesce(ar.vlarrecadadomes01, 0.00) AS vlarrecadadomes01,
    coalesce(ar.vlarrecadadomes02, 0.00) AS vlarrecadadomes02,
    coalesce(ar.vlarrecadadomes03, 0.00) AS vlarrecadadomes03,
    coalesce(ar.vlarrecadadomes04, 0.00) AS vlarrecadadomes04,
    coalesce(ar.vlarrecadadomes05, 0.00) AS vlarrecadadomes05,
    coalesce(ar.vlarrecadadomes06, 0.00) AS vlarrecadadomes06,
    coalesce(ar.vlarrecadadomes07, 0.00) AS vlarrecadadomes07,
    coalesce(ar.vlarrecadadomes08, 0.00) AS vlarrecadadomes08,
    coalesce(ar.vlarrecadadomes09, 0.00) AS vlarrecadadomes09,
    coalesce(ar.vlarrecadadomes10, 0.00) AS vlarrecadadomes10,
    coalesce(ar.vlarrecadadomes11, 0.00) AS vlarrecadadomes11,
    coalesce(ar.vlarrecadadomes12, 0.00) AS vlarrecadadomes12,
    coalesce(ar.vlarrecadado, 0.00) AS vlarrecadado
FROM shcontabil.tbplanoreceita pr
LEFT JOIN orcado o ON o.idplanoreceita = pr.idplanoreceita
LEFT JOIN alterado al ON al.idplanoreceita = pr.idplanoreceita
LEFT JOIN arrecadado ar ON ar.idplanoreceita = pr.idplanoreceita
WHERE o.idplanoreceita IS NOT NULL OR al.idplanoreceita IS NOT NULL
   OR ar.idplanoreceita IS NOT NULL;
CREATE UNIQUE INDEX ixorcamentoexecucaoreceita
    ON shcontabil.vworcamentoexecucaoreceita (idplanoreceita);
