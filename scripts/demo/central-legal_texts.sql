-- Central catalogue for the demo: the legal texts item in the demo's module, and the categories
-- of legal texts it files the texts under (the same ids as the client database's).
INSERT INTO shsincronizacao.tbgrupoitemsincronizacao VALUES (27, 27, 'Textos Jurídicos');
INSERT INTO shsincronizacao.tbitemsincronizacao VALUES
    (27, 27, 27, 'fltextojuridico', 'Textos Jurídicos');
INSERT INTO shsincronizacao.tbitemsincronizacaomodulo VALUES (27, 10);
INSERT INTO shglobal.tbcategoriatextojuridico VALUES
    (1, 'Lei'), (2, 'Decreto'), (3, 'Portaria'), (27, 'Outros');
