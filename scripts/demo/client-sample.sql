-- Client database sample for the demo: the categories of legal texts the municipality uses.
INSERT INTO shglobal.tbcategoriatextojuridico VALUES
    (1, 'Lei'), (2, 'Decreto'), (3, 'Portaria'), (27, 'Outros');
