-- IPM source sample for the demo: two funded debts of the prefecture with the law and the decree
-- that authorised them and their creditors, and the accounts of the 2026 chart they are booked
-- on (the loan's "C" account gives it its description).
\ir ../../tests/fixtures/ipm/funded_debt_schema.sql

INSERT INTO wpl.tbplano VALUES
    (2026, 222110100, 'Empréstimos Internos D''Oeste', 1, 3, 2);
INSERT INTO wlg.tbtextojuridico VALUES
    (600, 1, 1, 1, 7, 2019, NULL),
    (601, 1, 2, 1, 88, 2021, '<p>Autoriza o parcelamento de débitos com o <strong>INSS</strong></p>');
INSERT INTO wlg.tbmovimentotexto VALUES (600, 2, '2019-02-11');
INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie) VALUES
    (400, 'BANCO REGIONAL DO SUL S.A.', 2, '33444555000166', ''),
    (401, 'INSTITUTO NACIONAL DO SEGURO SOCIAL', 2, '', '');
INSERT INTO wpm.tbdivida VALUES
    (1, 2019, 1, 600, 400, NULL, '2019-03-01', NULL, 120, 2500000.00, 1, 5, 1),
    (1, 2021, 2, 601, 401, 'Parcelamento de débitos previdenciários', '2021-07-01', 'PARC-2021/2',
     60, 480000.00, 1, 6, 1);
INSERT INTO wpm.tbdividacontas VALUES
    (1, 1, 2019, 2026, 2, 2221101000000000000),
    (1, 1, 2019, 2026, 3, 222110100),
    (1, 2, 2021, 2026, 2, 211430100);
