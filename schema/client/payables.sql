-- Payables carried over (restos a pagar) of each year and their monthly movements. A payable
-- is its year, managing unit, commitment year and number; a movement its payable and month.
-- NULLS NOT DISTINCT: a row whose managing unit or payable is missing is stored once, and
-- refused as present on the next run instead of being stored again.
CREATE TABLE shcontabil.tbrestoapagar (
    idrestoapagar integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdanoresto integer NOT NULL,
    nrresto bigint NOT NULL,
    idpessoa integer REFERENCES shglobal.tbpessoa,
    dsobjeto text,
    cdorgao integer,
    cdunidade integer,
    cdfuncao integer,
    cdsubfuncao integer,
    cdprograma integer,
    cdprojetoatividade integer,
    cdcontadespesaanalitica varchar(19),
    cdvinculorecurso bigint,
    vloriginal numeric(15, 2),
    vlcanceladoanterior numeric(15, 2),
    vlliquidadoanterior numeric(15, 2),
    vlpagoanterior numeric(15, 2),
    CONSTRAINT ukrestoapagar UNIQUE NULLS NOT DISTINCT
        (cdanoexercicio, idunidadegestora, cdanoresto, nrresto)
);

CREATE TABLE shcontabil.tbmovimentorestoapagar (
    idmovimentorestoapagar integer PRIMARY KEY,
    idrestoapagar integer REFERENCES shcontabil.tbrestoapagar,
    cdmesmovimento integer NOT NULL,
    vlnaoprocessadoliquidado numeric(15, 2),
    vlnaoprocessadoliquidadoestorno numeric(15, 2),
    vlprocessadoliquidadoestorno numeric(15, 2),
    vlnaoprocessadopago numeric(15, 2),
    vlnaoprocessadopagoestorno numeric(15, 2),
    vlprocessadopago numeric(15, 2),
    vlprocessadopagoestorno numeric(15, 2),
    vlnaoprocessadocancelado numeric(15, 2),
    vlprocessadocancelado numeric(15, 2),
    CONSTRAINT ukmovimentorestoapagar UNIQUE NULLS NOT DISTINCT (idrestoapagar, cdmesmovimento)
);
