-- Procurement: modalities, the bids' code tables, the bids and their winning suppliers.
-- A bid is identified by managing unit, year and number, a winner by bid and person; a unit or
-- bid the client database does not know is null, and such a row is still found as present.
CREATE SEQUENCE shsincronizacao.sqidmodalidadelicitacao;
CREATE TABLE shsincronizacao.tbmodalidadelicitacao (
    idmodalidadelicitacao integer PRIMARY KEY,
    cdmodalidadelicitacao integer,
    nmmodalidadelicitacao varchar(150),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT ukmodalidadelicitacao UNIQUE NULLS NOT DISTINCT (cdmodalidadelicitacao)
);

-- The code tables: one row per code, the one without a code included.
CREATE SEQUENCE shsincronizacao.sqidsituacaolicitacao;
CREATE TABLE shsincronizacao.tbsituacaolicitacao (
    idsituacaolicitacao integer PRIMARY KEY,
    cdsituacaolicitacao integer,
    nmsituacaolicitacao varchar(100),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT uksituacaolicitacao UNIQUE NULLS NOT DISTINCT (cdsituacaolicitacao)
);

CREATE SEQUENCE shsincronizacao.sqidtipoobjeto;
CREATE TABLE shsincronizacao.tbtipoobjeto (
    idtipoobjeto integer PRIMARY KEY,
    cdtipoobjeto integer,
    nmtipoobjeto varchar(100),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT uktipoobjeto UNIQUE NULLS NOT DISTINCT (cdtipoobjeto)
);

CREATE SEQUENCE shsincronizacao.sqidtipojulgamento;
CREATE TABLE shsincronizacao.tbtipojulgamento (
    idtipojulgamento integer PRIMARY KEY,
    cdtipojulgamento integer,
    nmtipojulgamento varchar(100),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT uktipojulgamento UNIQUE NULLS NOT DISTINCT (cdtipojulgamento)
);

CREATE SEQUENCE shsincronizacao.sqidlicitacao;
CREATE TABLE shsincronizacao.tblicitacao (
    idlicitacao integer PRIMARY KEY,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdanoexercicio integer NOT NULL,
    nrlicitacao integer,
    idmodalidadelicitacao integer REFERENCES shsincronizacao.tbmodalidadelicitacao,
    fltipopregao varchar(1),
    idtipoobjeto integer REFERENCES shsincronizacao.tbtipoobjeto,
    idtipojulgamento integer REFERENCES shsincronizacao.tbtipojulgamento,
    dtlicitacao date,
    dsfinalidade text,
    idsituacaolicitacao integer REFERENCES shsincronizacao.tbsituacaolicitacao,
    vllicitacao numeric(18, 2),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT uklicitacao UNIQUE NULLS NOT DISTINCT (idunidadegestora, cdanoexercicio,
        nrlicitacao)
);

CREATE SEQUENCE shsincronizacao.sqidvencedorlicitacao;
CREATE TABLE shsincronizacao.tbvencedorlicitacao (
    idvencedorlicitacao integer PRIMARY KEY,
    idlicitacao integer REFERENCES shsincronizacao.tblicitacao,
    idpessoa integer REFERENCES shglobal.tbpessoa,
    vlfornecedor numeric(18, 2),
    flsincronizado char(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT ukvencedorlicitacao UNIQUE NULLS NOT DISTINCT (idlicitacao, idpessoa)
);
