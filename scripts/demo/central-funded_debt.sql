-- Central catalogue for the demo: the funded debt in the demo client's accounting module.
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (35, 4, 35, 'flmovimentodividafundada', 'Movimeto da Dívida Fundada ');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (35, 10);
