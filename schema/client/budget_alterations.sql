-- Budget alteration acts (alterações orçamentárias) with the law and decree that authorised
-- them, and their lines: what each act added to or took from an appropriation, and from which
-- revenue account or resource link the credit came. Both only accumulate.
CREATE TABLE shcontabil.tbalteracaoorcamentaria (
    idalteracaoorcamentaria integer PRIMARY KEY,
    cdanoexercicio integer NOT NULL,
    idunidadegestora integer REFERENCES shcontabil.tbunidadegestora,
    dtalteracao date,
    cdalteracao integer NOT NULL,
    dsalteracao text,
    idtextojuridicolei integer REFERENCES shglobal.tbtextojuridico,
    idtextojuridicodecreto integer REFERENCES shglobal.tbtextojuridico,
    CONSTRAINT ukalteracaoorcamentaria UNIQUE NULLS NOT DISTINCT (cdanoexercicio,
        idunidadegestora, cdalteracao)
);

CREATE TABLE shcontabil.tbitemalteracaoorcamentaria (
    iditemalteracaoorcamentaria integer PRIMARY KEY,
    idalteracaoorcamentaria integer NOT NULL REFERENCES shcontabil.tbalteracaoorcamentaria,
    cdlote integer,
    cdsequencia integer,
    fltipocredito varchar(2),
    fltipomovimento varchar(2),
    fltipofonte varchar(2),
    iddespesa integer REFERENCES shcontabil.tbdespesa,
    idplanoreceita integer REFERENCES shcontabil.tbplanoreceita,
    idvinculorecurso integer REFERENCES shcontabil.tbvinculorecurso,
    vlalteracao numeric(17, 2),
    CONSTRAINT ukitemalteracaoorcamentaria UNIQUE NULLS NOT DISTINCT (idalteracaoorcamentaria,
        cdlote, cdsequencia, fltipomovimento)
);
