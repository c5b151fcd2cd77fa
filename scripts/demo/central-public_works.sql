-- Central catalogue for the demo: the public works item in the demo's module.
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (36, 36, 'Obras Públicas')
    ON CONFLICT DO NOTHING;
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (36, 36, 36, 'flobrapublica', 'Obras Públicas');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (36, 10);
