-- Central database sample for the demo: one client, its contract and the item catalogue.
\set ON_ERROR_STOP on
INSERT INTO shsincronizacao.tbversaosincronizador (cdversao, dtversao) VALUES (352, '2026-11-30');

INSERT INTO shglobal.tbestado VALUES (24, 'SC', 'Santa Catarina');
INSERT INTO shsistema.tbcidade VALUES (4216, 24, 'São José do Cerrito');
INSERT INTO shsistema.tbpessoa VALUES (501, 'Município de São José do Cerrito', 4216);
INSERT INTO shsistema.tbcliente VALUES (77, 501, 1, 'A', :'clientdb', 2);
INSERT INTO shsistema.tbinformacaoadicional (idcliente, cdunidadegestoraprefeitura,
    nmunidadegestoraprefeitura) VALUES (77, '1', 'Prefeitura Municipal de São José do Cerrito');

-- Catalogue: the budget-structure group and the items the demo's module carries.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (1, 1, 'Estrutura Orçamentária');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (1, 1, 1, 'flunidadegestora', 'Unidades Gestoras');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (1, 10);
INSERT INTO shhelpdesk.tbcontrato VALUES (900, 77, 2025);
INSERT INTO shhelpdesk.tbmodulocontrato VALUES (900, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (7, 1, 7, 'florgao', 'Órgãos Orçamentários');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (7, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (8, 1, 8, 'flunidade', 'Unidades Orçamentárias');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (8, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (9, 1, 9, 'flfuncao', 'Funções');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (9, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (10, 1, 10, 'flsubfuncao', 'Sub-Funções');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (10, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (11, 1, 11, 'flprograma', 'Programas'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (11, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (12, 1, 12, 'flprojetoatividade', 'Projetos / Atividades'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (12, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (2, 1, 2, 'flvinculorecurso', 'Vinculos de Recurso'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (2, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (4, 1, 4, 'flplanoreceita', 'Plano de Contas da Receita'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (4, 10);
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (15, 15, 'Orçamento da Despesa');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (15, 15, 15, 'flplanodespesa', 'Plano de Contas da Despesa'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (15, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (16, 15, 16, 'fldespesa', 'Despesas / Dotações'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (16, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (17, 15, 17, 'flprevisaodespesa', 'Previsão Inicial da Despesa'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (17, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (5, 1, 5, 'florcamentoreceita', 'Orçamento da Receita'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (5, 10);
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES (6, 1, 6, 'flarrecadacaoreceita', 'Arrecadação da Receita'); INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (6, 10);
