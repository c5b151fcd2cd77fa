-- The accounting items of the demo client's contract: chart, balances and movements.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (4, 4, 'Contabilidade');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (22, 4, 22, 'flplanocontabil', 'Plano de Contas Contábil'),
    (23, 4, 23, 'flsaldocontacontabil', 'Saldo das Contas Contábeis'),
    (24, 4, 24, 'flmovimentocontacontabil', 'Movimento das Contas Contábeis');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (22, 10), (23, 10), (24, 10);
