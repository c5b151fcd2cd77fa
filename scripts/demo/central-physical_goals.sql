-- Central catalogue for the demo: the physical goals items in the demo's module.
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (13, 1, 13, 'flmetafisica', 'Metas Físicas'),
    (14, 1, 14, 'flmetafisicaacao', 'Metas Físicas / Ações');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (13, 10), (14, 10);
