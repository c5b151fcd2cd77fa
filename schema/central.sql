-- Central database (one per datacenter): clients, contracted modules, the item catalogue,
-- released versions and the monitor rows of runs and restores.
-- Loaded by the tests and the demo; it also documents what the program relies on.
\set ON_ERROR_STOP on
\ir common-functions.sql

CREATE SCHEMA IF NOT EXISTS shsincronizacao;
CREATE SCHEMA IF NOT EXISTS shhelpdesk;
CREATE SCHEMA IF NOT EXISTS shsistema;
CREATE SCHEMA IF NOT EXISTS shglobal;

-- Released versions of the program; the highest cdversao is the current one.
CREATE TABLE shsincronizacao.tbversaosincronizador (
    idversaosincronizador serial PRIMARY KEY,
    cdversao integer NOT NULL UNIQUE,
    dtversao date
);

-- One row per run with at least one item checked; one flag column per item.
CREATE SEQUENCE shsincronizacao.sqidmonitorasincronizacao;
CREATE TABLE shsincronizacao.tbmonitorasincronizacao (
    idmonitorasincronizacao bigint PRIMARY KEY,
    idcliente integer NOT NULL,
    dtsincronizacao date NOT NULL,
    cdanoexercicio integer NOT NULL,
    cdmesinicial integer NOT NULL,
    hrinicio time NOT NULL,
    hrtermino time,
    flunidadegestora char(1),
    flvinculorecurso char(1),
    flfechamentomensal char(1),
    flplanoreceita char(1),
    florcamentoreceita char(1),
    flarrecadacaoreceita char(1),
    florgao char(1),
    flunidade char(1),
    flfuncao char(1),
    flsubfuncao char(1),
    flprograma char(1),
    flprojetoatividade char(1),
    flmetafisica char(1),
    flmetafisicaacao char(1),
    flplanodespesa char(1),
    fldespesa char(1),
    flprevisaodespesa char(1),
    flalteracaodespesa char(1),
    flexecucaodespesa char(1),
    flrestoapagar char(1),          -- item flrestosapagar
    flmovimentoresto char(1),       -- item flmovimentorestosapagar
    flplanocontabil char(1),
    flsaldocontacontabil char(1),
    flmovimentocontacontabil char(1),
    fldisponibilidadefonte char(1),
    flsaldoddovinculorecurso char(1),
    fltextojuridico char(1),
    flremuneracaoprofissionalfundeb char(1),
    flunidadegestoralotacao char(1),
    flsituacaoservidor char(1),
    flmovimentomensalfolha char(1),
    flmodalidadelicitacao char(1),
    fllicitacao char(1),
    flvencedorlicitacao char(1),
    flmovimentodividafundada char(1),
    flobrapublica char(1)
);

-- Restored source backups; a file counts as restored once its name is here.
CREATE SEQUENCE shsincronizacao.sqidmonitorarestore;
CREATE TABLE shsincronizacao.tbmonitorarestore (
    idmonitorarestore bigint PRIMARY KEY,
    idcliente integer NOT NULL,
    nmarquivo text NOT NULL,
    dtrestauracao date NOT NULL,
    hrrestauracao time NOT NULL,
    idusuariolog integer NOT NULL
);
CREATE INDEX ixmonitorarestore_nmarquivo ON shsincronizacao.tbmonitorarestore (nmarquivo);

-- Item catalogue: groups, items (nmidentificador is the item flag) and the items of a module.
CREATE TABLE shsincronizacao.tbgrupoitemsincronizacao (
    idgrupoitemsincronizacao integer PRIMARY KEY,
    cdindex integer NOT NULL,
    nmgrupoitemsincronizacao varchar(100)
);
CREATE TABLE shsincronizacao.tbitemsincronizacao (
    iditemsincronizacao integer PRIMARY KEY,
    idgrupoitemsincronizacao integer REFERENCES shsincronizacao.tbgrupoitemsincronizacao,
    cdindex integer NOT NULL,
    nmidentificador varchar(60) NOT NULL UNIQUE,
    nmitemsincronizacao varchar(100)
);
CREATE TABLE shsincronizacao.tbitemsincronizacaomodulo (
    iditemsincronizacao integer NOT NULL REFERENCES shsincronizacao.tbitemsincronizacao,
    idmodulo integer NOT NULL,
    PRIMARY KEY (iditemsincronizacao, idmodulo)
);

-- Contracts of a client per year and the modules each contract carries.
CREATE TABLE shhelpdesk.tbcontrato (
    idcontrato integer PRIMARY KEY,
    idcliente integer NOT NULL,
    cdanoexercicio integer NOT NULL
);
CREATE TABLE shhelpdesk.tbmodulocontrato (
    idcontrato integer NOT NULL REFERENCES shhelpdesk.tbcontrato,
    idmodulo integer NOT NULL,
    PRIMARY KEY (idcontrato, idmodulo)
);

-- States, cities, persons and clients (the client lookup of the settings screen).
CREATE TABLE shglobal.tbestado (
    idestado integer PRIMARY KEY,
    flsigla char(2) NOT NULL UNIQUE,
    nmestado varchar(60) NOT NULL
);
CREATE TABLE shsistema.tbcidade (
    idcidade integer PRIMARY KEY,
    idestado integer REFERENCES shglobal.tbestado,
    nmcidade varchar(100) NOT NULL
);
CREATE TABLE shsistema.tbpessoa (
    idpessoa integer PRIMARY KEY,
    nmpessoa varchar(150) NOT NULL,
    idcidade integer REFERENCES shsistema.tbcidade
);
CREATE TABLE shsistema.tbcliente (
    idcliente integer PRIMARY KEY,
    idpessoa integer NOT NULL REFERENCES shsistema.tbpessoa,
    idempresa integer NOT NULL,         -- 1: the datacenter's own clients
    flsituacao char(1) NOT NULL,        -- 'A' active
    dsdatabase varchar(60) NOT NULL,    -- the client database's name
    cdsistema integer                   -- the source system (ID_EMPRESA)
);
CREATE TABLE shsistema.tbinformacaoadicional (
    idinformacaoadicional serial PRIMARY KEY,
    idcliente integer NOT NULL UNIQUE REFERENCES shsistema.tbcliente,
    cdunidadegestoraprefeitura varchar(20),
    nmunidadegestoraprefeitura varchar(150)
);

-- Categories of legal texts (law, decree, ordinance...) that the legal texts item files its
-- texts under, matched by name.
CREATE TABLE shglobal.tbcategoriatextojuridico (
    idcategoriatextojuridico integer PRIMARY KEY,
    nmcategoriatextojuridico varchar(100) NOT NULL
);
