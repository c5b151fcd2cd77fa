-- Client database (one per municipality): the tables the synchronizer writes.
-- Loaded by the tests and the demo; it also documents what the program relies on.
-- Unique keys decide what is new: an insert refused by one is a row already present.
\set ON_ERROR_STOP on
\ir common-functions.sql

CREATE SCHEMA IF NOT EXISTS shcontabil;
CREATE SCHEMA IF NOT EXISTS shglobal;
CREATE SCHEMA IF NOT EXISTS shsincronizacao;
CREATE SCHEMA IF NOT EXISTS shsiope;

-- Managing units; the code is the unit's identity.
CREATE TABLE shcontabil.tbunidadegestora (
    idunidadegestora integer PRIMARY KEY,
    cdunidadegestora integer NOT NULL,
    nmunidadegestora varchar(150),
    fltipounidadegestora varchar(1),
    idusuariolog integer NOT NULL,
    CONSTRAINT ukunidadegestora UNIQUE (cdunidadegestora)
);

-- Person registry shared by payables, funded debt, payroll and procurement.
CREATE TABLE shglobal.tbestado (
    idestado integer PRIMARY KEY,
    flsigla char(2) NOT NULL UNIQUE,
    nmestado varchar(60) NOT NULL
);
CREATE VIEW shglobal.vwestado AS SELECT idestado, flsigla, nmestado FROM shglobal.tbestado;

CREATE SEQUENCE shglobal.sqidcidade;
CREATE TABLE shglobal.tbcidade (
    idcidade integer PRIMARY KEY,
    idestado integer REFERENCES shglobal.tbestado,
    nmcidade varchar(100) NOT NULL,
    CONSTRAINT ukcidade UNIQUE (idestado, nmcidade)
);

CREATE SEQUENCE shglobal.sqidpessoa;
CREATE TABLE shglobal.tbpessoa (
    idpessoa integer PRIMARY KEY,
    fltipo char(1),
    cdcpfcnpj varchar(20),
    cdrginscricao varchar(30),
    nmpessoa varchar(150),
    nmfantasia varchar(150),
    dsendereco varchar(150),
    dsnumero varchar(15),
    dscomplemento varchar(100),
    nmbairro varchar(100),
    cdcep varchar(10),
    idcidade integer REFERENCES shglobal.tbcidade,
    cdfonecomercial varchar(20),
    cdfoneresidencial varchar(20),
    cdfonefax varchar(20),
    cdcelular1 varchar(20),
    cdcelular2 varchar(20),
    dsemail varchar(100),
    dsemailalternativo varchar(100),
    dswebsite varchar(100),
    dsobservacao text,
    idusuariolog integer NOT NULL
);
CREATE INDEX ixpessoa_cdcpfcnpj ON shglobal.tbpessoa (cdcpfcnpj);
\ir client/budget_bodies.sql
\ir client/programs.sql
\ir client/physical_goals.sql
\ir client/resources_revenue.sql
\ir client/expense.sql
\ir client/persons.sql
\ir client/payables.sql
\ir client/revenue_budget.sql
\ir client/accounting.sql
\ir client/expense_execution.sql
\ir client/legal_texts.sql
\ir client/budget_alterations.sql
\ir client/payroll.sql
\ir client/siope.sql
\ir client/public_works.sql
\ir client/funded_debt.sql
\ir client/procurement.sql
