-- IPM source sample for the demo: the managing units of a small municipality.
\set ON_ERROR_STOP on
\ir ../../tests/fixtures/ipm/schema.sql

INSERT INTO wun.tbunico VALUES
    (1001, 'Prefeitura Municipal de São José do Cerrito'),
    (1002, 'Câmara Municipal de Vereadores de São José do Cerrito'),
    (1003, 'Fundo Municipal de Saúde'),
    (1004, 'Fundo Municipal de Assistência Social'),
    (1005, 'Fundo Municipal dos Direitos da Criança e do Adolescente'),
    (1006, 'Instituto de Previdência dos Servidores Públicos'),
    (1007, 'Fundo Municipal de Educação - FUNDEB'),
    (1008, 'Serviço Autônomo de Água e Esgoto D''Oeste');

INSERT INTO wun.tbcliente VALUES
    (1, 1001, 1),
    (2, 1002, 2),
    (3, 1003, 3),
    (4, 1004, 3),
    (5, 1005, 3),
    (6, 1006, 4),
    (7, 1007, 3),
    (8, 1008, 3);
\ir ipm-budget_bodies.sql
\ir ipm-programs.sql
\ir ipm-resources_revenue.sql
\ir ipm-expense.sql
