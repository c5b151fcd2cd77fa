-- IPM source sample for the demo: the physical goals and the multi-year plan 2026-2029 with
-- the quantities planned for the actions of 2026 (the plan 2022-2025 is no longer in force).
\ir ../../tests/fixtures/ipm/physical_goals_schema.sql

INSERT INTO wpl.tbmetafisica VALUES
    (1, 'Creche construída', 'unidade'),
    (2, 'Vias urbanas pavimentadas', 'km'),
    (3, 'Atendimentos na atenção básica', 'atendimento'),
    (4, 'Alunos atendidos no ensino fundamental', 'aluno'),
    (5, '  Servidores capacitados  ', 'servidor');

INSERT INTO wpl.tbcadppa VALUES
    (1, 2022, 2025),
    (2, 2026, 2029);

-- Body, unit, program and action of each reference, as in the budget of 2026.
INSERT INTO wpl.tbrefdot VALUES
    (1, 1, 4, 2, 3, 1001),
    (2, 1, 4, 2, 3, 1001),
    (2, 2, 7, 1, 4, 1002),
    (2, 3, 5, 1, 2, 2002),
    (2, 4, 4, 1, 3, 2003),
    (2, 5, 3, 1, 1, 2001);

INSERT INTO wpl.tbfisicappa VALUES
    (1, 1, 1, 2025, 1),
    (2, 1, 1, 2026, 1),
    (2, 1, 1, 2027, NULL),
    (2, 2, 2, 2026, 3.5),
    (2, 2, 2, 2027, 2.75),
    (2, 2, 2, 2028, 2),
    (2, 3, 3, 2026, 18000),
    (2, 3, 3, 2027, 18500),
    (2, 3, 3, 2028, 19000),
    (2, 3, 3, 2029, 19500),
    (2, 4, 4, 2026, 1250),
    (2, 4, 4, 2027, 1280),
    (2, 5, 5, 2026, 40);
