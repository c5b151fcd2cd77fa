-- Client database sample for the demo: the categories of legal texts the municipality uses.
INSERT INTO shglobal.tbcategoriatextojuridico VALUES
    (1, 'Lei'), (2, 'Decreto'), (3, 'Portaria'), (27, 'Outros');
-- The multi-year plan periods the municipality keeps in its client database.
INSERT INTO shcontabil.tbvigenciappa VALUES
    (1, 2022, 2025, 'PPA 2022-2025'), (2, 2026, 2029, 'PPA 2026-2029');
