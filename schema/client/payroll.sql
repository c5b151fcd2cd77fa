-- Payroll (shsincronizacao): the bodies that run a payroll, their allocation units and the
-- employees' monthly situations with the code tables they refer to.
-- Tables never cleared have keys with NULLS NOT DISTINCT, so a row without a unit is still
-- one row however often it is copied.
CREATE SCHEMA IF NOT EXISTS shsistema;

-- Payroll managing units; the code is the unit's identity. Ids come from max+1 or, for one
-- source system, from the sequence.
CREATE SEQUENCE shsincronizacao.sqidunidadegestorafolha;
CREATE TABLE shsincronizacao.tbunidadegestorafolha (
    idunidadegestorafolha integer PRIMARY KEY,
    cdunidadegestorafolha integer NOT NULL,
    nmunidadegestorafolha varchar(150),
    idunidadegestora integer,
    idusuariolog integer NOT NULL,
    CONSTRAINT ukunidadegestorafolha UNIQUE (cdunidadegestorafolha)
);

-- Allocation units (lotações / organogramas) of a payroll unit and year.
CREATE SEQUENCE shsincronizacao.sqidlotacao;
CREATE TABLE shsincronizacao.tblotacao (
    idlotacao integer PRIMARY KEY,
    idunidadegestorafolha integer REFERENCES shsincronizacao.tbunidadegestorafolha,
    cdlotacao integer NOT NULL,
    cdmascara varchar(60),
    nmlotacao varchar(150),
    flsincronizado char(1),
    cdanoexercicio integer NOT NULL,
    CONSTRAINT uklotacao UNIQUE NULLS NOT DISTINCT
        (idunidadegestorafolha, cdanoexercicio, cdlotacao, cdmascara)
);

-- Employees: one per unit, registration number and contract (and person, for one source).
CREATE SEQUENCE shsincronizacao.sqidservidor;
CREATE TABLE shsincronizacao.tbservidor (
    idservidor integer PRIMARY KEY,
    idunidadegestorafolha integer REFERENCES shsincronizacao.tbunidadegestorafolha,
    idpessoa integer REFERENCES shglobal.tbpessoa,
    cdmatricula bigint NOT NULL,
    cdcontrato bigint NOT NULL,
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT ukservidor UNIQUE NULLS NOT DISTINCT
        (idunidadegestorafolha, cdmatricula, cdcontrato, idpessoa)
);

-- Positions, employment regimes and workplaces of a unit and year.
CREATE SEQUENCE shsincronizacao.sqidcargo;
CREATE TABLE shsincronizacao.tbcargo (
    idcargo integer PRIMARY KEY,
    idunidadegestorafolha integer REFERENCES shsincronizacao.tbunidadegestorafolha,
    cdcargo integer NOT NULL,
    nmcargo varchar(150),
    fltipocargo varchar(3),
    nrvagas integer,
    dsatribuicao text,
    flsincronizado char(1),
    cdanoexercicio integer NOT NULL,
    CONSTRAINT ukcargo UNIQUE NULLS NOT DISTINCT (idunidadegestorafolha, cdanoexercicio, cdcargo)
);

CREATE SEQUENCE shsincronizacao.sqidregime;
CREATE TABLE shsincronizacao.tbregime (
    idregime integer PRIMARY KEY,
    idunidadegestorafolha integer REFERENCES shsincronizacao.tbunidadegestorafolha,
    cdregime integer NOT NULL,
    nmregime varchar(150),
    flsincronizado char(1),
    cdanoexercicio integer NOT NULL,
    CONSTRAINT ukregime UNIQUE NULLS NOT DISTINCT (idunidadegestorafolha, cdanoexercicio, cdregime)
);

CREATE SEQUENCE shsincronizacao.sqidlocaltrabalho;
CREATE TABLE shsincronizacao.tblocaltrabalho (
    idlocaltrabalho integer PRIMARY KEY,
    idunidadegestorafolha integer REFERENCES shsincronizacao.tbunidadegestorafolha,
    cdlocaltrabalho integer NOT NULL,
    nmlocaltrabalho varchar(150),
    flsincronizado char(1),
    cdanoexercicio integer NOT NULL,
    CONSTRAINT uklocaltrabalho UNIQUE NULLS NOT DISTINCT
        (idunidadegestorafolha, cdanoexercicio, cdlocaltrabalho)
);

-- An employee's situation in a month: cleared and reloaded by year and month, so no key.
CREATE SEQUENCE shsincronizacao.sqidsituacaoservidor;
CREATE TABLE shsincronizacao.tbsituacaoservidor (
    idsituacaoservidor integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    idservidor integer REFERENCES shsincronizacao.tbservidor,
    idcargo integer REFERENCES shsincronizacao.tbcargo,
    idlotacao integer REFERENCES shsincronizacao.tblotacao,
    idregime integer REFERENCES shsincronizacao.tbregime,
    idlocaltrabalho integer REFERENCES shsincronizacao.tblocaltrabalho,
    flsituacao char(1),
    idusuariolog integer NOT NULL
);

-- What the portal reads: each situation with its employee, unit and code tables.
CREATE MATERIALIZED VIEW shsincronizacao.mvsituacaoservidor AS
SELECT s.idsituacaoservidor, s.cdanoexercicio, s.cdmesreferencia, u.cdunidadegestorafolha,
       u.nmunidadegestorafolha, sv.cdmatricula, sv.cdcontrato, p.nmpessoa, c.nmcargo,
       l.nmlotacao, r.nmregime, lt.nmlocaltrabalho, s.flsituacao
FROM shsincronizacao.tbsituacaoservidor s
LEFT JOIN shsincronizacao.tbservidor sv ON sv.idservidor = s.idservidor
LEFT JOIN shsincronizacao.tbunidadegestorafolha u
    ON u.idunidadegestorafolha = sv.idunidadegestorafolha
LEFT JOIN shglobal.tbpessoa p ON p.idpessoa = sv.idpessoa
LEFT JOIN shsincronizacao.tbcargo c ON c.idcargo = s.idcargo
LEFT JOIN shsincronizacao.tblotacao l ON l.idlotacao = s.idlotacao
LEFT JOIN shsincronizacao.tbregime r ON r.idregime = s.idregime
LEFT JOIN shsincronizacao.tblocaltrabalho lt ON lt.idlocaltrabalho = s.idlocaltrabalho;

-- The client database's change log; entries of deleted situations are removed after a load.
CREATE SEQUENCE shsistema.sqidlogregistrocliente;
CREATE TABLE shsistema.tblogregistrocliente (
    idlogregistrocliente integer PRIMARY KEY DEFAULT nextval('shsistema.sqidlogregistrocliente'),
    nmschema varchar(60) NOT NULL,
    nmtable varchar(60) NOT NULL,
    idregistro integer NOT NULL,
    dtregistro timestamp NOT NULL DEFAULT now()
);

-- Payroll events of a unit and year (earnings, deductions, others), registered once.
CREATE SEQUENCE shsincronizacao.sqidevento;
CREATE TABLE shsincronizacao.tbevento (
    idevento integer PRIMARY KEY,
    idunidadegestorafolha integer REFERENCES shsincronizacao.tbunidadegestorafolha,
    cdtabela integer NOT NULL,
    cdevento integer NOT NULL,
    nmevento varchar(150),
    fltipo varchar(3),
    flsincronizado char(1),
    cdanoexercicio integer NOT NULL,
    CONSTRAINT ukevento UNIQUE NULLS NOT DISTINCT
        (idunidadegestorafolha, cdanoexercicio, cdtabela, cdevento)
);

-- The monthly payroll entries: cleared and reloaded by year and month, so no key.
CREATE SEQUENCE shsincronizacao.sqidfolhamensal;
CREATE TABLE shsincronizacao.tbfolhamensal (
    idfolhamensal integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdmesreferencia integer NOT NULL,
    fltipofolha char(1),
    idservidor integer REFERENCES shsincronizacao.tbservidor,
    idevento integer REFERENCES shsincronizacao.tbevento,
    cdreferencia numeric(18,2),
    vllancamento numeric(18,2),
    vlpatronal numeric(18,2)
);

-- Which events bear the employer's social security contribution, per regime, from a date on.
CREATE SEQUENCE shsincronizacao.sqidincidenciapatronal;
CREATE TABLE shsincronizacao.tbincidenciapatronal (
    idincidenciapatronal integer PRIMARY KEY,
    dtreferencia date NOT NULL,
    cdevento integer NOT NULL,
    cdtabela integer NOT NULL,
    cdregime integer NOT NULL,
    flbasemensal char(1),
    flbasedecimo char(1),
    CONSTRAINT ukincidenciapatronal UNIQUE (dtreferencia, cdevento, cdtabela, cdregime)
);

-- The employer's part of the entries from a month on: the entry's value where the event's
-- latest incidence up to that month is on the monthly base ("S"), its negative where it is
-- deducted ("D"), otherwise nothing.
CREATE FUNCTION shsincronizacao.fnatualizavalorpatronalfolha(pano integer, pmes integer)
RETURNS integer LANGUAGE sql AS $$
    WITH changed AS (
        UPDATE shsincronizacao.tbfolhamensal f SET vlpatronal = coalesce((
            SELECT CASE i.flbasemensal WHEN 'S' THEN f.vllancamento
                                       WHEN 'D' THEN -f.vllancamento ELSE 0 END
            FROM shsincronizacao.tbevento e
            JOIN shsincronizacao.tbincidenciapatronal i
                ON i.cdevento = e.cdevento AND i.cdtabela = e.cdtabela
            WHERE e.idevento = f.idevento
              AND i.dtreferencia <= make_date(f.cdanoexercicio, f.cdmesreferencia, 1)
            ORDER BY i.dtreferencia DESC, i.cdregime LIMIT 1), 0)
        WHERE f.cdanoexercicio = pano AND f.cdmesreferencia >= pmes
        RETURNING 1)
    SELECT count(*)::integer FROM changed;
$$;
