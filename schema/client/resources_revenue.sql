-- Resource links and the revenue chart of accounts, with the functions the synchronizer calls
-- after copying them.
\set ON_ERROR_STOP on

-- Resource links of a year; (year, code) is a link's identity.
CREATE TABLE shcontabil.tbvinculorecurso (
    idvinculorecurso integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdvinculorecurso bigint NOT NULL,
    nmvinculorecurso varchar(250),
    cdvinculorecursopadrao varchar(20),
    idusuariolog integer NOT NULL,
    CONSTRAINT ukvinculorecurso UNIQUE (cdanoexercicio, cdvinculorecurso)
);

-- Revenue accounts of a year; (year, code) is an account's identity. Codes have 19 digits and
-- more; they must read back as their digits.
CREATE TABLE shcontabil.tbplanoreceita (
    idplanoreceita integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdcontareceita numeric(25, 0) NOT NULL,
    nmcontareceita varchar(250),
    flrecebelancamento char(1),
    CONSTRAINT ukplanoreceita UNIQUE (cdanoexercicio, cdcontareceita)
);

-- The revenue accounts with budget or execution in a year, shcontabil.vworcamentoexecucaoreceita,
-- are defined with the revenue budget tables (revenue_budget.sql).

-- What each managing unit of the municipality publishes: rows of the year's resource links
-- ('V') and revenue accounts ('R').
CREATE TABLE shcontabil.tbrelacionamentoentidade (
    cdanoexercicio integer NOT NULL,
    fltiporelacionamento char(1) NOT NULL,
    idunidadegestora integer NOT NULL REFERENCES shcontabil.tbunidadegestora,
    idregistro integer NOT NULL,
    PRIMARY KEY (cdanoexercicio, fltiporelacionamento, idunidadegestora, idregistro)
);

-- Relates the year's rows of a kind to every managing unit; rows already related stay.
-- Returns the number of new relations.
CREATE OR REPLACE FUNCTION shcontabil.fnloadrelacionamentoautomaticoentidade(
    pano integer, ptipo text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    novos integer := 0;
BEGIN
    IF ptipo = 'V' THEN
        INSERT INTO shcontabil.tbrelacionamentoentidade
            SELECT pano, 'V', ug.idunidadegestora, vr.idvinculorecurso
            FROM shcontabil.tbunidadegestora ug
            CROSS JOIN shcontabil.tbvinculorecurso vr
            WHERE vr.cdanoexercicio = pano
            ON CONFLICT DO NOTHING;
        GET DIAGNOSTICS novos = ROW_COUNT;
    ELSIF ptipo = 'R' THEN
        INSERT INTO shcontabil.tbrelacionamentoentidade
            SELECT pano, 'R', ug.idunidadegestora, pr.idplanoreceita
            FROM shcontabil.tbunidadegestora ug
            CROSS JOIN shcontabil.tbplanoreceita pr
            WHERE pr.cdanoexercicio = pano
            ON CONFLICT DO NOTHING;
        GET DIAGNOSTICS novos = ROW_COUNT;
    END IF;
    RETURN novos;
END
$$;

-- Sets the posting flag of a year's chart: an account with budget or execution receives
-- postings. Kind 'R' is the revenue chart, 'D' the expense chart. Returns the number of
-- accounts changed.
CREATE OR REPLACE FUNCTION shcontabil.fnupdateflagplano(pano integer, ptipo text)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    alteradas integer := 0;
BEGIN
    IF ptipo = 'R' THEN
        UPDATE shcontabil.tbplanoreceita SET flrecebelancamento = 'S'
        WHERE cdanoexercicio = pano
          AND flrecebelancamento IS DISTINCT FROM 'S'
          AND idplanoreceita IN (SELECT idplanoreceita FROM shcontabil.vworcamentoexecucaoreceita
                                 WHERE cdanoexercicio = pano);
        GET DIAGNOSTICS alteradas = ROW_COUNT;
    ELSIF ptipo = 'D' THEN
        -- The expense chart and its view come later in the schema; PL/pgSQL resolves them
        -- when the branch runs.
        UPDATE shcontabil.tbplanodespesa SET flrecebelancamento = 'S'
        WHERE cdanoexercicio = pano
          AND flrecebelancamento IS DISTINCT FROM 'S'
          AND idplanodespesa IN (SELECT idplanodespesa FROM shcontabil.vworcamentoexecucaodespesa
                                 WHERE cdanoexercicio = pano);
        GET DIAGNOSTICS alteradas = ROW_COUNT;
    END IF;
    RETURN alteradas;
END
$$;
