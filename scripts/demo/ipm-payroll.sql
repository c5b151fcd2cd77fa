-- IPM source sample for the demo: two months of the prefecture's and the FUNDEB fund's
-- payroll, with the employees' persons, positions, regimes, cost centres and workplaces.
\ir ../../tests/fixtures/ipm/payroll_schema.sql

INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie) VALUES
    (3001, 'ANA PAULA DE LIZ', 1, '11223344556', '4001002'),
    (3002, 'CARLOS EDUARDO D''ÁVILA', 1, '22334455667', '4001003'),
    (3003, 'JUREMA DA SILVA', 1, '33445566778', '');
INSERT INTO wun.tbunicoendereco VALUES
    (3001, 1, '12', '', 1, 1, 88540000),
    (3002, 2, '7', 'apto 3', 2, 2, 88501000);

INSERT INTO wun.tbcencus VALUES
    (100, '01.01', 'Gabinete do Prefeito'), (200, '02.01', 'Ensino Fundamental');
INSERT INTO wfp.tbcargo VALUES
    (1, 202601, 10, 'MOTORISTA', 'EFE', 8, 'CONDUZIR VEÍCULOS OFICIAIS'),
    (1, 202602, 10, 'MOTORISTA', 'EFE', 8, 'CONDUZIR VEÍCULOS OFICIAIS'),
    (7, 202601, 20, 'PROFESSOR', 'EFE', 40, 'MINISTRAR AULAS'),
    (7, 202602, 20, 'PROFESSOR', 'EFE', 40, 'MINISTRAR AULAS');
INSERT INTO wfp.tbregime VALUES
    (1, 202601, 1, 'ESTATUTÁRIO'), (1, 202602, 1, 'ESTATUTÁRIO'),
    (7, 202601, 1, 'ESTATUTÁRIO'), (7, 202602, 1, 'ESTATUTÁRIO'), (7, 202602, 2, 'TEMPORÁRIO');
INSERT INTO wfp.tblocais VALUES
    (7, 202601, 5, 'ESCOLA MUNICIPAL SÃO JOSÉ'), (7, 202602, 5, 'ESCOLA MUNICIPAL SÃO JOSÉ');
INSERT INTO wfp.tbprovdesc VALUES
    (1, 202601, 1, NULL, 'VENCIMENTO BASE', 1), (1, 202601, 500, NULL, 'INSS', 2),
    (1, 202602, 1, NULL, 'VENCIMENTO BASE', 1), (1, 202602, 500, NULL, 'INSS', 2),
    (7, 202601, 1, NULL, 'VENCIMENTO BASE', 1), (7, 202602, 1, NULL, 'VENCIMENTO BASE', 1),
    (7, 202602, 500, NULL, 'INSS', 2);

-- Ana drives for the prefecture; Carlos and Jurema teach (FUNDEB), Jurema from February on
-- a temporary contract and Carlos on leave in February.
INSERT INTO wfp.tbfuncionario VALUES
    (1, 202601, 501, 3001), (1, 202602, 501, 3001),
    (7, 202601, 701, 3002), (7, 202602, 701, 3002), (7, 202602, 702, 3003);
INSERT INTO wfp.tbfuncontrato VALUES
    (1, 202601, 501, 1, 1, 1), (1, 202602, 501, 1, 1, 1),
    (7, 202601, 701, 1, 1, 1), (7, 202602, 701, 1, 1, 2), (7, 202602, 702, 1, 2, 1);
INSERT INTO wfp.tbfuncentrocusto VALUES
    (1, 202601, 501, 1, 100, '2020-03-01'), (1, 202602, 501, 1, 100, '2020-03-01'),
    (7, 202601, 701, 1, 200, '2018-02-01'), (7, 202602, 701, 1, 200, '2018-02-01'),
    (7, 202602, 702, 1, 200, '2026-02-01');
INSERT INTO wfp.tbfuncargo VALUES
    (1, 202601, 501, 1, 10, '2020-03-01'), (1, 202602, 501, 1, 10, '2020-03-01'),
    (7, 202601, 701, 1, 20, '2018-02-01'), (7, 202602, 701, 1, 20, '2018-02-01'),
    (7, 202602, 702, 1, 20, '2026-02-01');
INSERT INTO wfp.tbfunlocais VALUES
    (7, 202601, 701, 1, 5, '2018-02-01'), (7, 202602, 701, 1, 5, '2018-02-01'),
    (7, 202602, 702, 1, 5, '2026-02-01');
INSERT INTO wfp.tbpagamento VALUES
    (1, 202601, 501, 1, 1, 1, 30, 3200.00), (1, 202601, 501, 1, 1, 500, 11, 352.00),
    (1, 202602, 501, 1, 1, 1, 30, 3200.00), (1, 202602, 501, 1, 1, 500, 11, 352.00),
    (7, 202601, 701, 1, 1, 1, 30, 4800.00), (7, 202602, 701, 1, 1, 1, 30, 4800.00),
    (7, 202602, 702, 1, 1, 1, 20, 2600.00), (7, 202602, 702, 1, 1, 500, 11, 286.00);

-- FUNDEB commitments of the fund's payroll (SIOPE): Carlos's pay from the 60 share in both
-- months, Jurema's from the 40 share in February; the contract's workplace, position, hours and
-- salary, and the position record's SIOPE segment and qualification.
ALTER TABLE wfp.tbfuncontrato ADD COLUMN cltcodigo integer, ADD COLUMN carcodigo integer,
    ADD COLUMN nivcodigo integer, ADD COLUMN funhorastrabmes varchar(10),
    ADD COLUMN funsalariobase numeric(12,2);
UPDATE wfp.tbfuncontrato SET cltcodigo = 5, carcodigo = 20, funhorastrabmes = '200:00',
    funsalariobase = CASE WHEN fcncodigo = 702 THEN 2600.00 ELSE 4800.00 END
    WHERE clicodigo = 7;
ALTER TABLE wfp.tbcargo ADD COLUMN carhorastrabmes integer;
ALTER TABLE wfp.tbfuncargo ADD COLUMN fcasegmentoatuacao varchar(5),
    ADD COLUMN qprcodigo integer;
UPDATE wfp.tbfuncargo SET fcasegmentoatuacao = '2', qprcodigo = 3 WHERE clicodigo = 7;
CREATE TABLE wfp.tbnivel (clicodigo integer, odomesano integer, nivcodigo integer,
    nivhoramensal varchar(10), nivsalariobase numeric(12,2));
CREATE TABLE wfp.tbempenhofolha (clicodigo integer, odomesano integer, unicodigo integer,
    fcncodigo integer, funcontrato integer, vincodigo bigint, plncodigo varchar(20),
    cpdclasse integer, efovalor numeric(12,2));
INSERT INTO wfp.tbempenhofolha VALUES
    (7, 202601, 3002, 701, 1, 118000, '31901101', 1, 4800.00),
    (7, 202602, 3002, 701, 1, 118000, '31901101', 1, 4800.00),
    (7, 202602, 3003, 702, 1, 119000, '31901101', 1, 2600.00);
