-- IPM source sample for the demo: the accounting plan of 2026 and two months of entries
-- (the opening on 1 January, February and March), with the closed months. The cash accounts
-- give the availability per resource link; the consignments withheld in February and paid in
-- March (2188) the DDO balances.
\set ON_ERROR_STOP on

ALTER TABLE wpl.tbplano ADD COLUMN IF NOT EXISTS plnindsupfin integer;
-- Each client (managing unit) keeps its own plan; the sample's plan is the prefecture's.
ALTER TABLE wpl.tbplano ADD COLUMN IF NOT EXISTS clicodigo integer NOT NULL DEFAULT 1;
INSERT INTO wpl.tbplano VALUES
    (2026, 1, 'Ativo', 0, 3, NULL),
    (2026, 111110100, 'Caixa e Equivalentes de Caixa em Moeda Nacional', 1, 3, 1),
    (2026, 111110600, 'Bancos Conta Movimento D''Oeste', 1, 3, 1),
    (2026, 211110100, 'Fornecedores e Contas a Pagar Nacionais', 1, 3, 2),
    (2026, 351120100, 'Transferências Financeiras Concedidas', 1, 3, 1),
    (2026, 451120100, 'Transferências Financeiras Recebidas', 1, 3, 1),
    (2026, 218810100, 'Consignações D''Oeste', 1, 3, 1),
    (2026, 621200000, 'Receita Realizada', 1, 3, 3);

CREATE SCHEMA IF NOT EXISTS wpm;
CREATE TABLE IF NOT EXISTS wpm.tblancamento (
    loaano integer NOT NULL,
    clicodigo integer NOT NULL,
    plncodigo bigint NOT NULL,
    vincodigo integer,
    tlccodigo integer NOT NULL,
    landata date NOT NULL,
    lanvalor numeric(15, 2) NOT NULL
);
INSERT INTO wpm.tblancamento VALUES
    (2026, 1, 111110600, 1500, 98, '2026-01-01', 152300.00),
    (2026, 1, 211110100, NULL, 98, '2026-01-01', -152300.00),
    (2026, 1, 111110600, 1500, 1, '2026-02-05', 48750.10),
    (2026, 1, 621200000, 1500, 1, '2026-02-05', -48750.10),
    (2026, 1, 351120100, 1500, 1, '2026-02-10', 12000.00),
    (2026, 1, 111110600, 1500, 1, '2026-02-10', -12000.00),
    (2026, 2, 111110600, 1500, 1, '2026-02-10', 12000.00),
    (2026, 2, 451120100, 1500, 1, '2026-02-10', -12000.00),
    (2026, 1, 111110600, 1540, 1, '2026-03-03', 30500.00),
    (2026, 1, 621200000, 1540, 1, '2026-03-03', -30500.00),
    (2026, 1, 211110100, NULL, 1, '2026-03-20', 8200.55),
    (2026, 1, 111110600, 1540, 1, '2026-03-20', -8200.55),
    (2026, 1, 218810100, 1500, 1, '2026-02-15', -1250.00),
    (2026, 1, 111110600, 1500, 1, '2026-02-15', 1250.00),
    (2026, 1, 218810100, 1500, 1, '2026-03-15', 900.00),
    (2026, 1, 111110600, 1500, 1, '2026-03-15', -900.00);

-- Closed months: entries are open in April for the prefecture (its February closing done, so
-- March is the last closed month) and in March for the chamber.
CREATE SCHEMA IF NOT EXISTS wcp;
CREATE TABLE IF NOT EXISTS wcp.tbconfdata (
    loaano integer NOT NULL,
    clicodigo integer NOT NULL,
    cfdtipo integer NOT NULL,
    cfdmes integer NOT NULL
);
CREATE TABLE IF NOT EXISTS wcp.tbencerramento (
    loaano integer NOT NULL,
    clicodigo integer NOT NULL,
    encsituacao integer
);
INSERT INTO wcp.tbconfdata VALUES (2026, 1, 1, 4), (2026, 2, 1, 3);
INSERT INTO wcp.tbencerramento VALUES (2026, 1, 3), (2026, 2, 3);
