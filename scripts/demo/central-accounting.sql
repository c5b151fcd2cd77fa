-- The accounting items of the demo client's contract: monthly closings, chart, balances,
-- movements, availability and DDO balances by resource link.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (4, 4, 'Contabilidade');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (3, 4, 3, 'flfechamentomensal', 'Fechamento Mensal'),
    (22, 4, 22, 'flplanocontabil', 'Plano de Contas Contábil'),
    (23, 4, 23, 'flsaldocontacontabil', 'Saldo das Contas Contábeis'),
    (24, 4, 24, 'flmovimentocontacontabil', 'Movimento das Contas Contábeis'),
    (25, 4, 25, 'fldisponibilidadefonte', 'Disponib. por Fonte de Recursos'),
    (26, 4, 26, 'flsaldoddovinculorecurso', 'Saldo Ddo Por Fonte de Recurso');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (3, 10), (22, 10), (23, 10), (24, 10),
    (25, 10), (26, 10);
