-- Central catalogue for the demo: the procurement items in the demo's module.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (21, 21, 'Licitações');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (32, 21, 32, 'flmodalidadelicitacao', 'Modalidades de Licitação'),
    (33, 21, 33, 'fllicitacao', 'Processos Licitatórios'),
    (34, 21, 34, 'flvencedorlicitacao', 'Vencedores de Licitações');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (32, 10), (33, 10), (34, 10);
