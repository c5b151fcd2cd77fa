-- Physical goals of the multi-year plan and the quantities planned for the budget actions.
-- Both tables are insert-only: their unique keys decide what is new.

-- A goal has no year: its code is its identity.
CREATE TABLE shcontabil.tbmetafisica (
    idmetafisica integer PRIMARY KEY,
    cdmetafisica integer NOT NULL,
    dsmetafisica varchar(250),
    dsunidademedida varchar(100),
    CONSTRAINT ukmetafisica UNIQUE (cdmetafisica)
);

-- The municipality's multi-year plan periods, kept by the client database itself (the
-- synchronizer only reads them), one per first year.
CREATE TABLE shcontabil.tbvigenciappa (
    idvigenciappa integer PRIMARY KEY,
    cdanoinicial integer NOT NULL,
    cdanofinal integer NOT NULL,
    dsvigenciappa varchar(100),
    CONSTRAINT ukvigenciappa UNIQUE (cdanoinicial)
);

-- The quantity of a goal planned for an action in one year of the plan, kept under the
-- synchronization year. A code the client database does not hold gives a NULL id; the key
-- treats NULLs as equal, so such a row is still stored only once.
CREATE TABLE shcontabil.tbmetafisicaacao (
    idmetafisicaacao integer PRIMARY KEY,
    idvigenciappa integer REFERENCES shcontabil.tbvigenciappa,
    cdanoexercicio integer NOT NULL,
    idunidade integer REFERENCES shcontabil.tbunidade,
    idprograma integer REFERENCES shcontabil.tbprograma,
    idprojetoatividade integer REFERENCES shcontabil.tbprojetoatividade,
    idmetafisica integer REFERENCES shcontabil.tbmetafisica,
    cdanoreferencia integer,
    vlmetafisica numeric(15,2),
    CONSTRAINT ukmetafisicaacao UNIQUE NULLS NOT DISTINCT (idvigenciappa, cdanoexercicio,
        idunidade, idprograma, idprojetoatividade, idmetafisica, cdanoreferencia)
);
