-- Monthly changes and execution of the appropriations, and the per-appropriation view of the
-- budget with them.

-- Execution per appropriation, month and analytic account: committed, liquidated and paid,
-- each net of its reversals. Replaced from the start month on by the appropriations of the
-- year: a row without an appropriation would never be replaced, so it is refused.
CREATE TABLE shcontabil.tbdespesaexecutada (
    iddespesaexecutada integer PRIMARY KEY,
    iddespesa integer NOT NULL REFERENCES shcontabil.tbdespesa,
    cdmesexecucao integer NOT NULL CHECK (cdmesexecucao BETWEEN 1 AND 12),
    idcontadespesaanalitica integer REFERENCES shcontabil.tbplanodespesa,
    vlempenhado numeric(17, 2),
    vlliquidado numeric(17, 2),
    vlpago numeric(17, 2),
    CONSTRAINT ukdespesaexecutada UNIQUE (iddespesa, cdmesexecucao, idcontadespesaanalitica)
);

-- Budget changes per appropriation, month and kind (supplementations, reductions, ...).
-- Replaced from the start month on, except where the source only adds (Pronim) or offers the
-- months before it again (Elotech): the key makes a change offered again a row already present.
CREATE TABLE shcontabil.tbalteracaodespesa (
    idalteracaodespesa integer PRIMARY KEY,
    iddespesa integer NOT NULL REFERENCES shcontabil.tbdespesa,
    cdmesalteracao integer NOT NULL CHECK (cdmesalteracao BETWEEN 1 AND 12),
    fltipoalteracao varchar(2),
    vlalteracao numeric(17, 2),
    CONSTRAINT ukalteracaodespesa UNIQUE NULLS NOT DISTINCT (iddespesa, cdmesalteracao,
        fltipoalteracao)
);
CREATE INDEX ixalteracaodespesa_iddespesa ON shcontabil.tbalteracaodespesa (iddespesa);

-- The budget view widened with the changes and the execution of each appropriation.
DROP MATERIALIZED VIEW shcontabil.vworcamentoexecucaodespesa;
CREATE MATERIALIZED VIEW shcontabil.vworcamentoexecucaodespesa AS
    SELECT de.iddespesa, de.cdanoexercicio, de.idunidadegestora, de.idorgao, de.idunidade,
           de.idfuncao, de.idsubfuncao, de.idprograma, de.idprojetoatividade,
           de.idplanodespesa, de.idvinculorecurso,
           coalesce((SELECT sum(dp.vlprevisto) FROM shcontabil.tbdespesaprevista dp
                     WHERE dp.iddespesa = de.iddespesa), 0) AS vlprevisto,
           coalesce((SELECT sum(ad.vlalteracao) FROM shcontabil.tbalteracaodespesa ad
                     WHERE ad.iddespesa = de.iddespesa), 0) AS vlalterado,
           coalesce(ex.vlempenhado, 0) AS vlempenhado,
           coalesce(ex.vlliquidado, 0) AS vlliquidado,
           coalesce(ex.vlpago, 0) AS vlpago
    FROM shcontabil.tbdespesa de
    LEFT JOIN (SELECT dx.iddespesa, sum(dx.vlempenhado) AS vlempenhado,
                      sum(dx.vlliquidado) AS vlliquidado, sum(dx.vlpago) AS vlpago
               FROM shcontabil.tbdespesaexecutada dx GROUP BY dx.iddespesa) ex
           ON ex.iddespesa = de.iddespesa;
