-- IPM source sample for the demo: the expense chart, the appropriations and their resource
-- links of 2026 (expense account 3 comes from ipm-resources_revenue.sql).
\ir ../../tests/fixtures/ipm/expense_schema.sql

INSERT INTO wpl.tbplano VALUES
    (2026, 31, 'Pessoal e Encargos Sociais', 0, 2),
    (2026, 319011, 'Vencimentos e Vantagens Fixas - Pessoal Civil', 1, 2),
    (2026, 33, 'Outras Despesas Correntes', 0, 2),
    (2026, 339030, 'Material de Consumo', 0, 2),
    (2026, 33903001, 'Combustíveis e Lubrificantes Automotivos', 1, 2),
    (2026, 339039, 'Outros Serviços de Terceiros - Pessoa Jurídica', 1, 2),
    (2026, 44, 'Investimentos', 0, 2),
    (2026, 449051, 'Obras e Instalações D''Oeste', 1, 2),
    (2026, 99, 'Reserva de Contingência', 0, 2),
    (2026, 999999, 'Reserva de Contingência', 1, 2);

-- clicodigo, body, unit, function, sub-function, program, action, account, value.
INSERT INTO wpl.tbdotacao VALUES
    (2026, 1, 2, 1, 1, 1, 31, 1, 2001, 319011, 1850000.00),
    (2026, 2, 2, 1, 1, 1, 31, 1, 2001, 339039, 240000.00),
    (2026, 3, 1, 3, 1, 4, 122, 1, 2001, 319011, 2310000.00),
    (2026, 4, 1, 3, 2, 4, 123, 1, 2001, 339039, 415000.00),
    (2026, 5, 7, 4, 1, 12, 361, 3, 2003, 319011, 5120000.00),
    (2026, 6, 1, 4, 2, 12, 365, 3, 1001, 449051, 980000.00),
    (2026, 7, 1, 4, 1, 12, 361, 3, 2003, 33903001, 135000.00),
    (2026, 8, 3, 5, 1, 10, 301, 2, 2002, 319011, 3275000.00),
    (2026, 9, 3, 5, 1, 10, 301, 2, 2002, 33903001, 98000.00),
    (2026, 10, 1, 7, 1, 26, 782, 4, 1002, 449051, 1760000.00),
    (2026, 11, 1, 3, 1, 28, 843, 9999, 9999, 999999, 150000.00);

INSERT INTO wpl.tbvinculodotacao VALUES
    (2026, 1, 2026, 1500),
    (2026, 2, 2026, 1500),
    (2026, 3, 2026, 1500),
    (2026, 4, 2026, 1500),
    (2026, 5, 2026, 1540),
    (2026, 6, 2026, 1500),
    (2026, 6, 2026, 1700),      -- a work on two resource links
    (2026, 7, 2026, 1540),
    (2026, 8, 2026, 1600),
    (2026, 8, 2026, 1621),
    (2026, 9, 2026, 1600),
    (2026, 10, 2026, 1700),
    (2026, 11, 2026, 1500);
