-- Public works of the municipality, refreshed in place on every run. A work is its managing
-- unit, year and number; a work whose unit is not registered has a null unit, and the key
-- treats null units alike so that such a work is stored once.
CREATE SEQUENCE shsincronizacao.sqidobrapublica;
CREATE TABLE shsincronizacao.tbobrapublica (
    idobrapublica integer PRIMARY KEY,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdanoobra integer NOT NULL,
    cdobra integer NOT NULL,
    dsobra text,
    dsdetalhe text,
    dtinicio date,
    dttermino date,
    nrdiaexecucao integer,
    dstipoexecucao varchar(20),
    vlquantidade numeric(15, 4),
    dsunidademedida varchar(100),
    vlobra numeric(15, 2),
    dssituacao varchar(20),
    dsendereco varchar(200),
    dsnumero varchar(20),
    dscomplemento varchar(150),
    dsbairro varchar(100),
    cdcep varchar(10),
    nmcidade varchar(100),
    flsigla varchar(2),
    cdlatitude varchar(30),
    cdlongitude varchar(30),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    flvisivelapp char(1),
    CONSTRAINT ukobrapublica UNIQUE NULLS NOT DISTINCT (idunidadegestora, cdanoobra, cdobra)
);
