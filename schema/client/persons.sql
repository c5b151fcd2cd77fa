-- The person registry (tables in client.sql): one person per document number, the states it
-- refers to. The synchronizer looks persons up by document and never updates them.
ALTER TABLE shglobal.tbpessoa ADD CONSTRAINT ukpessoa UNIQUE (cdcpfcnpj);

-- The states, in the order of their names (Santa Catarina is 24).
INSERT INTO shglobal.tbestado (idestado, flsigla, nmestado) VALUES
    (1, 'AC', 'Acre'), (2, 'AL', 'Alagoas'), (3, 'AP', 'Amapá'), (4, 'AM', 'Amazonas'),
    (5, 'BA', 'Bahia'), (6, 'CE', 'Ceará'), (7, 'DF', 'Distrito Federal'),
    (8, 'ES', 'Espírito Santo'), (9, 'GO', 'Goiás'), (10, 'MA', 'Maranhão'),
    (11, 'MT', 'Mato Grosso'), (12, 'MS', 'Mato Grosso do Sul'), (13, 'MG', 'Minas Gerais'),
    (14, 'PA', 'Pará'), (15, 'PB', 'Paraíba'), (16, 'PR', 'Paraná'), (17, 'PE', 'Pernambuco'),
    (18, 'PI', 'Piauí'), (19, 'RJ', 'Rio de Janeiro'), (20, 'RN', 'Rio Grande do Norte'),
    (21, 'RS', 'Rio Grande do Sul'), (22, 'RO', 'Rondônia'), (23, 'RR', 'Roraima'),
    (24, 'SC', 'Santa Catarina'), (25, 'SP', 'São Paulo'), (26, 'SE', 'Sergipe'),
    (27, 'TO', 'Tocantins');
