-- IPM source sample for the demo: the legal texts of 2026 with their publication (movement
-- type 2), on the categories and texts of ipm-expense_changes.sql. The law that authorised the
-- budget alterations is published too: the legal texts item finds it already registered.
INSERT INTO wlg.tbcategoriatexto VALUES (3, 1, 'Portaria');
INSERT INTO wlg.tbtextojuridico VALUES
    (34, 1, 1, 1, 20, 2026,
     '<p>Institui o programa municipal de coleta&nbsp;seletiva</p>'),
    (35, 1, 3, 1, 112, 2026, '<strong>Nomeia</strong> a comissão permanente de licitação'),
    (36, 1, 2, 1, 60, 2026, '<span>Regulamenta o programa de coleta seletiva</span>'),
    (37, 1, 2, 1, 61, 2026, 'Decreto ainda não publicado');
INSERT INTO wlg.tbmovimentotexto VALUES
    (31, 2, '2026-02-27'),
    (34, 2, '2026-05-04'),
    (35, 2, '2026-06-01'),
    (36, 2, '2026-06-20');
