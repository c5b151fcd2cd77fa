-- Central catalogue for the demo: the payroll items in the demo's module.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (6, 6, 'Folha de Pagamento');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (29, 6, 29, 'flunidadegestoralotacao', 'Unidades Gestoras/Lotações'),
    (30, 6, 30, 'flsituacaoservidor', 'Situações de Servidores'),
    (31, 6, 31, 'flmovimentomensalfolha', 'Movimento Mensal da Folha'),
    (28, 6, 28, 'flremuneracaoprofissionalfundeb', 'Remun. de Profissionais com Fundeb');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (29, 10), (30, 10), (31, 10), (28, 10);
