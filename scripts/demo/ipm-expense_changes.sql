-- IPM source sample for the demo: the execution of 2026 (commitments, liquidations, payments and
-- a reversal) and the budget alterations of 2026 with the laws and decrees that authorised them,
-- on the appropriations of ipm-expense.sql.
\ir ../../tests/fixtures/ipm/expense_changes_schema.sql
ALTER TABLE wpl.tbdotacao ADD COLUMN IF NOT EXISTS loaanovinculo integer;
ALTER TABLE weo.tbempenho ADD COLUMN IF NOT EXISTS empdataemissao date,
    ADD COLUMN IF NOT EXISTS empespecie integer;
ALTER TABLE weo.tbliquidacao ADD COLUMN IF NOT EXISTS empsub integer;

-- Each dotation of 2026 under its first resource link of the year.
UPDATE wpl.tbdotacao dt SET loaanovinculo = 2026, vincodigo = (SELECT min(vd.vincodigo)
    FROM wpl.tbvinculodotacao vd WHERE vd.loaanodotacao = 2026 AND vd.dotcodigo = dt.dotcodigo)
    WHERE dt.loaano = 2026;

INSERT INTO weo.tbempenho (clicodigo, loaano, empnro, empsub, emphistorico, unicodigo,
    dotcodigo, plncodigo, empvalor, empdataemissao, empespecie) VALUES
    (1, 2026, 1001, 0, 'COMBUSTÍVEL DA FROTA', 2001, 7, 33903001, 30000.00, '2026-02-03', 2),
    (3, 2026, 1002, 0, 'MATERIAL HOSPITALAR', 2004, 9, 33903001, 18000.00, '2026-03-10', 1),
    (1, 2026, 1003, 0, 'AMPLIAÇÃO DA ESCOLA', 2002, 6, 449051, 250000.00, '2026-04-15', 3);
INSERT INTO weo.tbempenhoest (clicodigo, loaano, loaanoemp, empnro, empsub, estvalor, estdata)
    VALUES (1, 2026, 2026, 1001, 0, 2000.00, '2026-04-08');
INSERT INTO weo.tbliquidacao (clicodigo, loaano, liqtipo, liqsequencia, loaanoemp, empnro,
    liqvalor, liqdata, empsub) VALUES
    (1, 2026, 1, 101, 2026, 1001, 12000.00, '2026-03-05', 0),
    (3, 2026, 1, 102, 2026, 1002, 18000.00, '2026-03-20', 0),
    (1, 2026, 1, 103, 2026, 1003, 90000.00, '2026-05-10', 0);
INSERT INTO wfc.tbpagamento VALUES
    (1, 2026, 1, 201, 2026, 1, 101, 12000.00, '2026-03-12'),
    (3, 2026, 1, 202, 2026, 1, 102, 18000.00, '2026-04-02'),
    (1, 2026, 1, 203, 2026, 1, 103, 85000.00, '2026-05-25');

INSERT INTO wlg.tbcategoriatexto VALUES (1, 1, 'Lei'), (2, 1, 'Decreto');
INSERT INTO wlg.tbtextojuridico VALUES
    (31, 1, 1, 1, 12, 2026, '<p>Autoriza a abertura de <strong>creditos adicionais</strong></p>'),
    (32, 1, 2, 1, 45, 2026, 'Abre credito suplementar por anulacao&nbsp;'),
    (33, 1, 2, 1, 51, 2026, '<span>Abre credito especial</span>');
INSERT INTO wlg.tbmovimentotexto VALUES
    (31, 6, '2026-02-27'), (32, 6, '2026-03-02'), (33, 6, '2026-04-14');
INSERT INTO wpl.tbalteracaoloa VALUES
    (2026, 1, 1, '2026-03-02', 'Suplementação por anulação de dotação', 31, 32),
    (2026, 1, 2, '2026-04-14', 'Crédito especial para a ampliação da escola', 31, 33),
    (2026, 3, 1, '2026-05-18', 'Reforço da saúde com superávit', 31, NULL);
-- Fuel reinforced by annulling services of the administration; the school by excess ISS collection; health supplies
-- by the surplus of the SUS transfers.
INSERT INTO wpl.tbaltfinloa VALUES
    (2026, 1, 1, 1, 1, 1, NULL, 1, 7, NULL, NULL, 15000.00),
    (2026, 1, 1, 1, 2, 2, 1, 1, 4, NULL, NULL, 15000.00),
    (2026, 1, 2, 1, 1, 1, NULL, 2, 6, NULL, NULL, 120000.00),
    (2026, 1, 2, 1, 2, 2, 3, 2, NULL, 41114510100, NULL, 120000.00),
    (2026, 3, 1, 1, 1, 1, NULL, 1, 9, NULL, NULL, 8000.00),
    (2026, 3, 1, 1, 2, 2, 2, 1, NULL, NULL, 1600, 8000.00);
