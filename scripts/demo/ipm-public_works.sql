-- Demo IPM source: the municipality's public works with their addresses (streets, districts and
-- cities of ipm-payables.sql) and follow-ups.
\set ON_ERROR_STOP on
\ir ../../tests/fixtures/ipm/public_works_schema.sql

INSERT INTO wun.tbcaduni VALUES (1, 'M²'), (2, 'Metro'), (3, 'Unidade');
INSERT INTO weo.tbobra VALUES
    (1, 2025, 4, 'Pavimentação da Rua XV de Novembro', 'Lajotas sextavadas com meio-fio',
     '2025-09-01', '2026-03-31', 210, 2, 3200, 1, 412500.00),
    (1, 2026, 1, 'Ampliação da Escola Municipal Pedro D''Ávila', 'Duas salas de aula',
     '2026-02-02', NULL, 180, 2, 2, 3, 688000.50),
    (1, 2026, 2, 'Recuperação de estradas do interior', NULL, '2026-01-12', NULL, 90, 1, 18000,
     2, NULL),
    (3, 2026, 1, 'Reforma da Unidade Básica de Saúde do Coral', '', '2026-03-01', NULL, 120, 2,
     1, 3, 154300.00);
INSERT INTO weo.tbobraendereco VALUES
    (1, 2025, 4, 1, NULL, 's/n', 'entre a praça e a igreja', 1, NULL, 88570000, 1,
     27, 39, 43, 50, 34, 51),
    (1, 2026, 1, 2, NULL, '455', '', 2, NULL, 88570000, 1, 27, 40, 2, 50, 35, 10),
    (1, 2026, 2, NULL, 'Estrada Geral do Salto', NULL, NULL, NULL, 'Interior', NULL, 1,
     NULL, NULL, NULL, NULL, NULL, NULL),
    (3, 2026, 1, NULL, 'Rua Coral', '88', NULL, 2, NULL, 88570000, 1, 27, 41, 5, 50, 33, 40);
INSERT INTO weo.tbobraacompanhamento VALUES
    (1, 1, 2025, 4, 1, 1), (1, 1, 2025, 4, 2, 3),   -- finished
    (1, 1, 2026, 1, 1, 1), (1, 1, 2026, 1, 2, 7),   -- under way
    (1, 1, 2026, 2, 1, 2),                          -- stopped
    (3, 3, 2026, 1, 1, 1);                          -- begun only
