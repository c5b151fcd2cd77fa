-- IPM source sample for the demo: the year's bids of the prefecture and of the health fund,
-- with their winning suppliers (one bid won by two of them).
\ir ../../tests/fixtures/ipm/procurement_schema.sql

INSERT INTO wco.tbmodalidade VALUES
    (1, 'CONVITE'), (2, 'TOMADA DE PREÇOS'), (3, 'CONCORRÊNCIA'), (5, 'PREGÃO');
INSERT INTO wco.tbprocesso VALUES
    (1, 2026, 4, 'aquisição de merenda escolar'),
    (1, 2026, 9, ' pavimentação da rua xv de novembro '),
    (3, 2026, 2, 'aquisição de medicamentos');
INSERT INTO wco.tbminuta VALUES
    (1, 2026, 1, 2026, 4, 2, 12, 1),
    (1, 2026, 2, 2026, 9, NULL, 2, NULL),
    (3, 2026, 1, 2026, 2, 1, 15, 5);
INSERT INTO wco.tblicitacao VALUES
    (1, 2026, 3, 2026, 1, '2026-02-12', 5, 4),
    (1, 2026, 5, 2026, 2, NULL, 3, 1),
    (3, 2026, 1, 2026, 1, '2026-01-20', 5, 9);
INSERT INTO wco.vw_item_minuta VALUES
    (1, 2026, 1, 18000), (1, 2026, 1, 6500.40), (1, 2026, 2, 412000), (3, 2026, 1, 52300.75);
INSERT INTO wco.vw_qcp_vencedor VALUES
    (1, 2026, 1, 3101, 12000), (1, 2026, 1, 3101, 3100.20), (1, 2026, 1, 3102, 5900),
    (3, 2026, 1, 3103, 49870.10);

INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie) VALUES
    (3101, 'ALIMENTOS SERRA CATARINENSE LTDA', 2, '04111222000133', '255001122'),
    (3102, 'HORTIFRUTI D''OESTE LTDA', 2, '05222333000144', '255003344'),
    (3103, 'DISTRIBUIDORA DE MEDICAMENTOS PLANALTO', 2, '06333444000155', '255005566');
INSERT INTO wun.tbunicoendereco VALUES
    (3101, 1, '310', 'galpão 2', 1, 2, 88502000),
    (3102, 2, '45', '', 2, 1, 88540000),
    (3103, 1, '1200', '', 1, 3, 95200000);
