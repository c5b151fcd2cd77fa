-- Central catalogue for the demo: the payables items in the demo's module.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (5, 5, 'Despesa');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (20, 5, 20, 'flrestosapagar', 'Inscrição de Restos a Pagar');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (20, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (21, 5, 21, 'flmovimentorestosapagar', 'Movimento de Restos a Pagar');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (21, 10);
