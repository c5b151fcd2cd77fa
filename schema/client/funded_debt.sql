-- Funded debts (loans, financings, instalment agreements) with the act that authorised each and
-- its creditor, and the accounting accounts each debt is booked on, per chart year.
-- A debt is identified by its managing unit, year and number; an account of a debt by the chart
-- year, the debt, its kind and the account code. A debt or account whose unit or debt is not
-- registered is kept once (NULLS NOT DISTINCT), not added again on every run.
CREATE TABLE shcontabil.tbdividafundada (
    iddividafundada integer PRIMARY KEY,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    cdanodivida integer,
    cddivida varchar(30),
    idtextojuridico integer REFERENCES shglobal.tbtextojuridico,
    dsdivida text,
    dtcontratacao date,
    nrcontrato varchar(60),
    idpessoa integer REFERENCES shglobal.tbpessoa,
    dstipodivida varchar(100),
    dsorigem varchar(30),
    cdnumeroparcela integer,
    vlcontratado numeric(19, 2),
    flsituacao char(1),
    CONSTRAINT ukdividafundada UNIQUE NULLS NOT DISTINCT (idunidadegestora, cdanodivida,
        cddivida)
);

-- "C" and "L" are the client's kinds of account; the synchronizer only carries them.
CREATE TABLE shcontabil.tbdividafundadacontacontabil (
    iddividafundadacontacontabil integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    iddividafundada integer REFERENCES shcontabil.tbdividafundada,
    fltipoconta char(1),
    cdcontacontabil varchar(30),
    idplanocontabil integer REFERENCES shcontabil.tbplanocontabil,
    idcontacontabilcurta integer REFERENCES shcontabil.tbcontacontabilcurta,
    cdcontacontabilcurta varchar(30),
    CONSTRAINT ukdividafundadacontacontabil UNIQUE NULLS NOT DISTINCT (cdanoexercicio,
        iddividafundada, fltipoconta, cdcontacontabil)
);
