-- The expense changes (with the budget alteration acts) and the expense execution in the demo
-- client's contract.
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (18, 15, 18, 'flalteracaodespesa', 'Alterações da Despesa'),
    (19, 15, 19, 'flexecucaodespesa', 'Execução da Despesa');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (18, 10), (19, 10);
