-- Legal texts (laws, decrees, ordinances, ...) that other records cite, with their categories.
-- A text is identified by its category, number and year.
CREATE TABLE shglobal.tbcategoriatextojuridico (
    idcategoriatextojuridico integer PRIMARY KEY,
    nmcategoriatextojuridico varchar(100) NOT NULL
);
CREATE VIEW shglobal.vwcategoriatextojuridico AS
    SELECT idcategoriatextojuridico, nmcategoriatextojuridico
    FROM shglobal.tbcategoriatextojuridico;

CREATE SEQUENCE shglobal.sqidtextojuridico;
CREATE TABLE shglobal.tbtextojuridico (
    idtextojuridico integer PRIMARY KEY,
    dttextojuridico date,
    idcategoriatextojuridico integer NOT NULL
        REFERENCES shglobal.tbcategoriatextojuridico,
    nrtextojuridico varchar(30) NOT NULL,
    cdanotextojuridico integer,
    dsementa text,
    nmanexo varchar(250),
    flsincronizacao char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT uktextojuridico UNIQUE NULLS NOT DISTINCT (idcategoriatextojuridico,
        nrtextojuridico, cdanotextojuridico)
);
