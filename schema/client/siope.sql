-- SIOPE (shsiope): the FUNDEB pay of education professionals per month, with the
-- professionals, workplaces and job categories it points to, and the module settings that say
-- which source cost centres count. Professionals, workplaces and categories are never cleared:
-- their keys have NULLS NOT DISTINCT, so a row without a CPF is still one row.

-- Module settings (idmodulo 3: SIOPE).
CREATE TABLE IF NOT EXISTS shglobal.tbconfiguracaomodulo (
    idmodulo integer NOT NULL,
    dschave varchar(100) NOT NULL,
    dsvalor varchar(500),
    CONSTRAINT ukconfiguracaomodulo UNIQUE (idmodulo, dschave)
);

-- Reports already generated: their bimesters are frozen.
CREATE TABLE shsiope.tbgeracaosiope (
    cdanoexercicio integer NOT NULL,
    cdbimestre integer NOT NULL CHECK (cdbimestre BETWEEN 1 AND 6),
    CONSTRAINT ukgeracaosiope UNIQUE (cdanoexercicio, cdbimestre)
);

-- Source cost centres counting for FUNDEB: cdtipo 1 the 40 share, any other the 60 share.
CREATE TABLE shsiope.tbconfiguracaocentrocusto (
    cdanoexercicio integer NOT NULL,
    cdtipo integer NOT NULL,
    cdcentrocusto varchar(30) NOT NULL,
    CONSTRAINT ukconfiguracaocentrocusto UNIQUE (cdanoexercicio, cdtipo, cdcentrocusto)
);

CREATE SEQUENCE shsiope.sqidprofissional;
CREATE TABLE shsiope.tbprofissional (
    idprofissional integer PRIMARY KEY,
    nmprofissional varchar(150),
    cdcpf varchar(14),
    cdcontrato bigint,
    cdmatricula bigint,
    CONSTRAINT ukprofissional UNIQUE NULLS NOT DISTINCT (cdcpf, cdcontrato)
);

CREATE SEQUENCE shsiope.sqidlocaltrabalhoente;
CREATE TABLE shsiope.tblocaltrabalhoente (
    idlocaltrabalhoente integer PRIMARY KEY,
    idlocalexercicio integer,
    nmlocaltrabalhoente varchar(150) NOT NULL,
    CONSTRAINT uklocaltrabalhoente UNIQUE (nmlocaltrabalhoente)
);

CREATE SEQUENCE shsiope.sqidcategoriaentidade;
CREATE TABLE shsiope.tbcategoriaentidade (
    idcategoriaentidade integer PRIMARY KEY,
    idcategoriasiope integer,
    nmcategoriaentidade varchar(150) NOT NULL,
    CONSTRAINT ukcategoriaentidade UNIQUE (nmcategoriaentidade)
);

-- One row per professional and month (several where the source gives several groups), so no
-- unique key beyond the id; months after the frozen ones are cleared and reloaded.
CREATE SEQUENCE shsiope.sqidmovimentoprofissional;
CREATE TABLE shsiope.tbmovimentoprofissional (
    idmovimentoprofissional integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    cdmesexecucao integer NOT NULL,
    idprofissional integer REFERENCES shsiope.tbprofissional,
    idlocalexercicio integer,
    cdcargahoraria integer,
    idcategoria integer,
    idlocaltrabalhoente integer REFERENCES shsiope.tblocaltrabalhoente,
    idcategoriaentidade integer REFERENCES shsiope.tbcategoriaentidade,
    vlsalario numeric(15,2),
    vlpagofundeb60 numeric(15,2),
    vlpagofundeb40 numeric(15,2),
    vlpagoreceita numeric(15,2),
    vltotal numeric(15,2),
    vlpatronal numeric(15,2),
    idsegmentoatuacaosiope integer,
    flqualificacao01 char(1),
    flqualificacao02 char(1),
    flqualificacao03 char(1),
    flqualificacao04 char(1),
    flqualificacao05 char(1),
    flqualificacao06 char(1),
    flqualificacao07 char(1),
    flqualificacao08 char(1),
    flqualificacao09 char(1)
);
