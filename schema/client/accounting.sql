-- Accounting and treasury: the accounting chart, balances and movements per period, short
-- accounts, monthly closings, availability and DDO balances per resource link, bank accounts
-- and their balances, with the function the synchronizer calls after the balances.
-- Periods (cdmesreferencia): 0 opening balance, 1 to 12 the months, 13 closing entries.
-- Tables that are never cleared treat NULL references as equal in their keys, so a row whose
-- managing unit or account is not registered is not added again on every run.
\set ON_ERROR_STOP on

-- Accounting accounts of a year; (year, code) is an account's identity.
CREATE TABLE shcontabil.tbplanocontabil (
    idplanocontabil integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdcontacontabil varchar(30) NOT NULL,
    nmcontacontabil varchar(250),
    flindicadorsuperavit varchar(1),
    CONSTRAINT ukplanocontabil UNIQUE (cdanoexercicio, cdcontacontabil)
);

-- Net balance (debits positive) per managing unit, account and period.
CREATE TABLE shcontabil.tbsaldocontacontabil (
    idsaldocontacontabil integer PRIMARY KEY,
    idplanocontabil integer REFERENCES shcontabil.tbplanocontabil,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdmesreferencia integer NOT NULL,
    vlsaldo numeric(19, 2),
    CONSTRAINT uksaldocontacontabil UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, idplanocontabil, cdmesreferencia)
);

-- Debits and credits per managing unit, account, resource link and period.
CREATE TABLE shcontabil.tbmovimentocontacontabil (
    idmovimentocontacontabil integer PRIMARY KEY,
    idplanocontabil integer REFERENCES shcontabil.tbplanocontabil,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdmesreferencia integer NOT NULL,
    vldebito numeric(19, 2),
    vlcredito numeric(19, 2),
    idvinculorecurso integer REFERENCES shcontabil.tbvinculorecurso,
    CONSTRAINT ukmovimentocontacontabil UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, idplanocontabil, idvinculorecurso, cdmesreferencia)
);

-- e-Pública's short accounts (contas curtas) and their movements.
CREATE TABLE shcontabil.tbcontacontabilcurta (
    idcontacontabilcurta integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    idplanocontabil integer REFERENCES shcontabil.tbplanocontabil,
    cdcontacontabilcurta varchar(30) NOT NULL,
    nmcontacontabilcurta varchar(250),
    CONSTRAINT ukcontacontabilcurta UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, cdcontacontabilcurta)
);
CREATE TABLE shcontabil.tbmovimentocontacontabilcurta (
    idmovimentocontacontabilcurta integer PRIMARY KEY,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    idcontacontabilcurta integer REFERENCES shcontabil.tbcontacontabilcurta,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    vldebito numeric(19, 2),
    vlcredito numeric(19, 2),
    CONSTRAINT ukmovimentocontacontabilcurta UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, idcontacontabilcurta, cdmesreferencia)
);

-- The last month each managing unit has closed in a year; one row per year and unit.
CREATE TABLE shcontabil.tbfechamentomensal (
    idfechamentomensal integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdmesfechado integer NOT NULL,
    dtsincronizacao date NOT NULL,
    CONSTRAINT ukfechamentomensal UNIQUE NULLS NOT DISTINCT (cdanoexercicio, idunidadegestora)
);

-- Financial availability per managing unit, resource link, period and type (C cash, H other
-- financial assets).
CREATE TABLE shcontabil.tbsaldofinanceirovinculorecurso (
    idsaldofinanceirovinculorecurso integer PRIMARY KEY,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    idvinculorecurso integer REFERENCES shcontabil.tbvinculorecurso,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    fltipo char(1) NOT NULL,
    vlsaldo numeric(19, 2),
    CONSTRAINT uksaldofinanceirovinculorecurso UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, idvinculorecurso, cdmesreferencia, fltipo)
);

-- Bank accounts of a year (never cleared) and their balances per resource link and period.
CREATE TABLE shcontabil.tbcontabancaria (
    idcontabancaria integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdbanco varchar(10),
    cdagencia varchar(20),
    cdconta varchar(30),
    nmconta varchar(250),
    cdinternosistema varchar(30) NOT NULL,
    CONSTRAINT ukcontabancaria UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, cdinternosistema)
);
CREATE TABLE shcontabil.tbsaldocontabancaria (
    idsaldocontabancaria integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    idcontabancaria integer REFERENCES shcontabil.tbcontabancaria,
    idvinculorecurso integer REFERENCES shcontabil.tbvinculorecurso,
    vlsaldo numeric(19, 2),
    CONSTRAINT uksaldocontabancaria UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idcontabancaria, idvinculorecurso, cdmesreferencia)
);

-- Net movement of the DDO accounts (2188...) per managing unit, resource link and period.
CREATE TABLE shcontabil.tbsaldoddovinculorecurso (
    idsaldoddovinculorecurso integer PRIMARY KEY,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    idvinculorecurso integer REFERENCES shcontabil.tbvinculorecurso,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    vlsaldo numeric(19, 2),
    CONSTRAINT uksaldoddovinculorecurso UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, idvinculorecurso, cdmesreferencia)
);

-- Financial transfers granted (accounts 351..., 'C') and received (451..., 'R') per managing
-- unit and month, derived from the balances.
CREATE TABLE shcontabil.tbtransferenciafinanceira (
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdmesreferencia integer NOT NULL,
    fltipo char(1) NOT NULL,
    vltransferencia numeric(19, 2) NOT NULL,
    CONSTRAINT uktransferenciafinanceira UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, cdmesreferencia, fltipo)
);

-- Rebuilds the year's transfers from the start month on (the whole year from month 1) out of
-- the balances. Returns the number of transfer rows written.
CREATE OR REPLACE FUNCTION shcontabil.fnloadtbtransferenciafinanceira(pano integer, pmes integer)
RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    gravadas integer := 0;
BEGIN
    DELETE FROM shcontabil.tbtransferenciafinanceira
    WHERE cdanoexercicio = pano AND cdmesreferencia >= CASE WHEN pmes = 1 THEN 0 ELSE pmes END;
    INSERT INTO shcontabil.tbtransferenciafinanceira
        SELECT sc.cdanoexercicio, sc.idunidadegestora, sc.cdmesreferencia,
               CASE WHEN pc.cdcontacontabil LIKE '351%' THEN 'C' ELSE 'R' END,
               abs(sum(sc.vlsaldo))
        FROM shcontabil.tbsaldocontacontabil sc
        JOIN shcontabil.tbplanocontabil pc ON pc.idplanocontabil = sc.idplanocontabil
        WHERE sc.cdanoexercicio = pano
          AND sc.cdmesreferencia >= CASE WHEN pmes = 1 THEN 0 ELSE pmes END
          AND (pc.cdcontacontabil LIKE '351%' OR pc.cdcontacontabil LIKE '451%')
        GROUP BY 1, 2, 3, 4;
    GET DIAGNOSTICS gravadas = ROW_COUNT;
    RETURN gravadas;
END
$$;
