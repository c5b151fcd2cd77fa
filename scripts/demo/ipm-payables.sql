-- IPM source sample for the demo: commitments of 2024 and 2025 carried over into 2026, their
-- creditors in the unified register and a year of liquidations, payments, reversals and
-- cancellations.
ALTER TABLE wun.tbunico ADD COLUMN unitipopessoa integer, ADD COLUMN unicpfcnpj varchar(20),
    ADD COLUMN unirgie varchar(20);
CREATE TABLE wun.tbestado (estcodigo integer PRIMARY KEY, estsigla varchar(2));
CREATE TABLE wun.tbcidade (cidcodigo integer PRIMARY KEY, cidnome varchar(100), estcodigo integer);
CREATE TABLE wun.tbbairro (baicodigo integer PRIMARY KEY, bainome varchar(100));
CREATE TABLE wun.tbtipolograd (tplcodigo integer PRIMARY KEY, tplnome varchar(30));
CREATE TABLE wun.tblogradouro (logcodigo integer PRIMARY KEY, lognome varchar(100), tplcodigo integer);
CREATE TABLE wun.tbunicoendereco (
    unicodigo integer, logcodigo integer, unenumero varchar(10), unecomplemento varchar(60),
    baicodigo integer, cidcodigo integer, cplcep integer
);
CREATE SCHEMA IF NOT EXISTS weo;
CREATE SCHEMA IF NOT EXISTS wfc;
CREATE SCHEMA IF NOT EXISTS wpl;
CREATE TABLE IF NOT EXISTS wpl.tbdotacao (clicodigo integer, loaano integer, dotcodigo integer);
ALTER TABLE wpl.tbdotacao ADD COLUMN IF NOT EXISTS orgcodigo integer,
    ADD COLUMN IF NOT EXISTS undcodigo integer, ADD COLUMN IF NOT EXISTS tfccodigo integer,
    ADD COLUMN IF NOT EXISTS tsfcodigo integer, ADD COLUMN IF NOT EXISTS pgrcodigo integer,
    ADD COLUMN IF NOT EXISTS acocodigo integer, ADD COLUMN IF NOT EXISTS vincodigo integer;
CREATE TABLE IF NOT EXISTS wpl.tbvinculodotacao (loaanodotacao integer, dotcodigo integer,
    loaanovinculo integer);
CREATE TABLE IF NOT EXISTS weo.tbempenho (
    clicodigo integer, loaano integer, empnro integer, empsub integer, emphistorico text,
    unicodigo integer, dotcodigo integer, plncodigo bigint, empvalor numeric(15, 2),
    empanoinscresto integer, empanobaixaresto integer
);
CREATE TABLE IF NOT EXISTS weo.tbempenhoest (
    clicodigo integer, loaano integer, loaanoemp integer, empnro integer, empsub integer,
    estvalor numeric(15, 2), estdata date, esttipocancresto integer
);
CREATE TABLE IF NOT EXISTS weo.tbliquidacao (
    clicodigo integer, loaano integer, liqtipo integer, liqsequencia integer, loaanoemp integer,
    empnro integer, liqvalor numeric(15, 2), liqdata date
);
CREATE TABLE IF NOT EXISTS weo.tbliquidacaoest (
    clicodigo integer, loaano integer, loaanoliq integer, liqtipo integer, liqsequencia integer,
    lesvalor numeric(15, 2), lesdata date
);
CREATE TABLE IF NOT EXISTS wfc.tbpagamento (
    clicodigo integer, loaano integer, pagtipoemp integer, pagnumero integer, loaanoliq integer,
    liqtipo integer, liqsequencia integer, pagvalor numeric(15, 2), pagdata date
);
CREATE TABLE IF NOT EXISTS wfc.tbpagamentoest (
    clicodigo integer, loaano integer, pagtipoemp integer, pagnumero integer,
    petvalor numeric(15, 2), petdata date
);

INSERT INTO wun.tbestado VALUES (1, 'SC'), (2, 'RS');
INSERT INTO wun.tbcidade VALUES (1, 'SAO JOSE DO CERRITO', 1), (2, 'Lages', 1), (3, 'Vacaria', 2);
INSERT INTO wun.tbbairro VALUES (1, 'CENTRO'), (2, 'Coral');
INSERT INTO wun.tbtipolograd VALUES (1, 'RUA'), (2, 'AVENIDA');
INSERT INTO wun.tblogradouro VALUES (1, 'XV DE NOVEMBRO', 1), (2, 'Marechal Floriano', 2);
INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie) VALUES
    (2001, 'COMERCIAL SERRANA D''ÁGUA LTDA', 2, '04123456000171', '254888111'),
    (2002, 'CONSTRUTORA CAMPOS DE LAGES LTDA', 2, '08987654000102', '255111222'),
    (2003, 'MARIA APARECIDA DOS SANTOS', 1, '01234567890', '3456789'),
    (2004, 'TRANSPORTES GAÚCHOS S.A.', 2, '92111222000133', '');
INSERT INTO wun.tbunicoendereco VALUES
    (2001, 1, '120', 'sala 2', 1, 1, 88540000),
    (2002, 2, '455', '', 2, 2, 8850120),
    (2003, 1, '33', 'casa', 1, 1, 88540000),
    (2004, 2, '1000', '', 1, 3, 95200000);

INSERT INTO wpl.tbdotacao (clicodigo, loaano, dotcodigo, orgcodigo, undcodigo, tfccodigo,
    tsfcodigo, pgrcodigo, acocodigo, vincodigo) VALUES
    (1, 2024, 7001, 2, 1, 4, 122, 1, 2001, 1500),
    (1, 2025, 7001, 3, 1, 12, 361, 3, 1005, 1540),
    (3, 2025, 7002, 5, 1, 10, 301, 8, 2020, 1600);

INSERT INTO weo.tbempenho VALUES
    (1, 2024, 310, 0, 'AQUISIÇÃO DE MATERIAL DE EXPEDIENTE', 2001, 7001, 33903016, 4800.00, 2025, NULL),
    (1, 2025, 125, 0, 'PAVIMENTAÇÃO DA RUA XV DE NOVEMBRO', 2002, 7001, 44905191, 185000.00, 2026, NULL),
    (1, 2025, 480, 0, 'DIÁRIAS DE VIAGEM', 2003, 7001, 33901414, 900.00, 2026, NULL),
    (3, 2025, 77, 0, 'TRANSPORTE DE PACIENTES', 2004, 7002, 33903933, 12500.00, 2026, NULL);
INSERT INTO weo.tbempenhoest VALUES
    (1, 2025, 2024, 310, 0, 300.00, '2025-03-10', 0),
    (1, 2026, 2025, 480, 0, 150.00, '2026-04-30', 2);
INSERT INTO weo.tbliquidacao VALUES
    (1, 2024, 1, 31, 2024, 310, 4500.00, '2024-11-20'),
    (1, 2026, 1, 5, 2025, 125, 60000.00, '2026-02-18'),
    (1, 2026, 1, 6, 2025, 125, 45000.00, '2026-05-22'),
    (3, 2025, 1, 9, 2025, 77, 12500.00, '2025-12-15');
INSERT INTO weo.tbliquidacaoest VALUES (1, 2026, 2026, 1, 6, 5000.00, '2026-06-03');
INSERT INTO wfc.tbpagamento VALUES
    (1, 2025, 1, 40, 2024, 1, 31, 2000.00, '2025-02-05'),
    (1, 2026, 1, 3, 2024, 1, 31, 2500.00, '2026-01-15'),
    (1, 2026, 1, 8, 2026, 1, 5, 60000.00, '2026-03-02'),
    (3, 2026, 1, 11, 2025, 1, 9, 12500.00, '2026-02-10');
INSERT INTO wfc.tbpagamentoest VALUES (1, 2026, 1, 3, 500.00, '2026-02-20');
