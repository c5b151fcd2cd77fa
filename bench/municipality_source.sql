-- A whole IPM source database for one municipality's year, sized by its inhabitants.
-- Run by bench/municipality_source.sh on a database that already holds the IPM tables (the
-- demo sample's files create them; the wrapper empties them first). Every row is made inside
-- the server with generate_series: nothing is sent row by row.
-- psql variables: inhabitants (e.g. 100000), year (e.g. 2026).
\set ON_ERROR_STOP on
SET client_min_messages = warning;

-- Deterministic pseudo-random spread: h(k, m) is in 0..m-1.
CREATE FUNCTION pg_temp.h(k bigint, m bigint) RETURNS bigint LANGUAGE sql IMMUTABLE
    AS $$ SELECT (hashint8(k)::bigint + 2147483648) % m $$;

-- The volumes (see bench/README.md): structures grow with the square root of the size,
-- transactions (commitments, payroll, entries, collections, bids) in proportion to it.
SELECT :inhabitants::numeric / 100000 AS f \gset
SELECT
    greatest(7, least(30, round(4 + 5 * sqrt(:f))))::int AS units,
    greatest(5, round(6 + 9 * sqrt(:f)))::int AS bodies,
    greatest(8, round(40 * sqrt(:f)))::int AS programs,
    greatest(45, least(300, round(60 + 60 * sqrt(:f))))::int AS links,
    round(300 + 500 * sqrt(:f))::int AS revenue_accounts,
    round(1500 + 2500 * sqrt(:f))::int AS ledger_accounts,
    greatest(20, round(15000 * :f))::int AS ledger_combos,
    greatest(30, round(2000 * :f))::int AS appropriations,
    greatest(100, round(25000 * :f))::int AS commitments,
    greatest(30, round(3000 * :f))::int AS employees,
    greatest(20, round(30 + 100 * sqrt(:f)))::int AS positions,
    greatest(5, round(10 + 60 * sqrt(:f)))::int AS workplaces,
    greatest(50, round(400 + 1600 * :f))::int AS suppliers,
    round(60 + 500 * :f)::int AS legal_texts,
    round(10 + 150 * :f)::int AS alteration_acts,
    round(20 + 80 * sqrt(:f))::int AS goals,
    round(20 + 300 * :f)::int AS bids,
    round(5 + 40 * :f)::int AS works,
    round(2 + 8 * sqrt(:f))::int AS debts,
    round(10 + 200 * sqrt(:f))::int AS streets
\gset
SELECT :programs * 6 AS actions, 60 AS elements, 60 AS events, 1500 AS link0,
    (:year)::int - 1 AS prev, (:year)::int - 2 AS prev2,
    (:year)::int - ((:year)::int - 2022) % 4 AS ppa \gset
SELECT least(:appropriations, :actions * :elements) AS appropriations,
    least(:ledger_combos, :ledger_accounts * :units) AS ledger_combos \gset

-- ---------------------------------------------------------------- registers and managing units
INSERT INTO wun.tbestado VALUES (1, 'SC'), (2, 'RS'), (3, 'PR');
INSERT INTO wun.tbcidade SELECT c, 'CIDADE ' || c, 1 + c % 3 FROM generate_series(1, 30) c;
INSERT INTO wun.tbbairro SELECT b, 'BAIRRO ' || b FROM generate_series(1, greatest(5, :streets / 5)) b;
INSERT INTO wun.tbtipolograd VALUES (1, 'RUA'), (2, 'AVENIDA'), (3, 'TRAVESSA'), (4, 'RODOVIA');
INSERT INTO wun.tblogradouro SELECT l, 'LOGRADOURO ' || l, 1 + l % 4 FROM generate_series(1, :streets) l;

-- Managing units: 1 prefecture, 2 chamber, 6 pension institute, 7 FUNDEB, the others funds.
INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie)
SELECT 1000 + u, CASE u WHEN 1 THEN 'PREFEITURA MUNICIPAL' WHEN 2 THEN 'CAMARA MUNICIPAL'
        WHEN 6 THEN 'INSTITUTO DE PREVIDENCIA' WHEN 7 THEN 'FUNDO MUNICIPAL DE EDUCACAO - FUNDEB'
        ELSE 'FUNDO MUNICIPAL ' || u END, 2, lpad((80000000000000 + u)::text, 14, '0'), ''
FROM generate_series(1, :units) u;
INSERT INTO wun.tbcliente SELECT u, 1000 + u,
    CASE u WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 6 THEN 4 ELSE 3 END FROM generate_series(1, :units) u;

-- Suppliers (200001...) and employees (500001...) in the unified register, with addresses.
INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie)
SELECT 200000 + s, 'FORNECEDOR ' || s || CASE WHEN s % 3 = 0 THEN ' D''OESTE' ELSE ' LTDA' END,
    CASE WHEN s % 4 = 0 THEN 1 ELSE 2 END,
    CASE WHEN s % 4 = 0 THEN lpad((10000000000 + s)::text, 11, '0')
         ELSE lpad((10000000000000 + s * 100)::text, 14, '0') END, (250000000 + s)::text
FROM generate_series(1, :suppliers) s;
INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie)
SELECT 500000 + e, 'SERVIDOR ' || e, 1, lpad((20000000000 + e)::text, 11, '0'), (4000000 + e)::text
FROM generate_series(1, :employees) e;
INSERT INTO wun.tbunicoendereco
SELECT unicodigo, 1 + pg_temp.h(unicodigo, :streets), (1 + unicodigo % 900)::text,
    CASE WHEN unicodigo % 5 = 0 THEN 'sala ' || unicodigo % 20 ELSE '' END,
    1 + pg_temp.h(unicodigo, greatest(5, :streets / 5)), 1 + unicodigo % 30,
    88500000 + (unicodigo % 90) * 100
FROM wun.tbunico WHERE unicodigo > 200000;

-- ---------------------------------------------------------------- budget structure
INSERT INTO wun.tborgao SELECT :year, b, CASE b WHEN 1 THEN 'CAMARA MUNICIPAL DE VEREADORES'
    ELSE 'SECRETARIA MUNICIPAL ' || b END FROM generate_series(1, :bodies) b;
INSERT INTO wun.tbunidade SELECT :year, b, n, 'UNIDADE ' || b || '.' || n
FROM generate_series(1, :bodies) b, generate_series(1, 1 + b % 4) n;
INSERT INTO wun.tbfuncao SELECT :year, fn, 'FUNCAO ' || fn FROM generate_series(1, 28) fn;
INSERT INTO wun.tbsubfuncao SELECT :year, fn * 30 + j, 'SUBFUNCAO ' || (fn * 30 + j)
FROM generate_series(1, 28) fn, generate_series(1, 4) j;
INSERT INTO wpl.tbprograma SELECT :year, p, 'PROGRAMA ' || p FROM generate_series(1, :programs) p;
INSERT INTO wpl.tbprogramappa SELECT p, 'Objetivo do programa ' || p, 'Justificativa ' || p,
    'Diretrizes ' || p, 'Publico-alvo ' || p FROM generate_series(1, :programs) p;
-- Actions: one in five a project (1...), the others activities (2...); a few with two
-- versions of the year (the newest is the current one).
CREATE TEMP TABLE acao AS
SELECT a, (CASE WHEN a % 5 = 0 THEN 1000 ELSE 2000 END) + a + 1 AS code,
    1 + a % :programs AS program, 1 + a % :bodies AS body,
    1 + (a / :bodies) % (1 + (1 + a % :bodies) % 4) AS unit,
    1 + a % 28 AS fn, (1 + a % 28) * 30 + 1 + (a / 28) % 4 AS subfn
FROM generate_series(0, :actions - 1) a;
INSERT INTO wpl.tbacao SELECT :year, code, 'ACAO ' || code, make_date(:prev, 9, 15) FROM acao;
INSERT INTO wpl.tbacao SELECT :year, code, 'ACAO ' || code || ' - REVISADA', make_date(:year, 1, 10)
FROM acao WHERE a % 17 = 3;
INSERT INTO wpl.tbacaoppa SELECT code, 'Detalhamento da acao ' || code FROM acao WHERE a % 5 = 0;

INSERT INTO wpl.tbvinculo SELECT :year, :link0 + i, 'FONTE DE RECURSO ' || (:link0 + i)
FROM generate_series(0, :links - 1) i;

-- ---------------------------------------------------------------- charts (wpl.tbplano)
-- Revenue (type 1): headers and analytic accounts of 11 digits; one in twenty has a FUNDEB
-- deduction account (9...).
CREATE TEMP TABLE receita AS
SELECT r, (CASE r % 4 WHEN 0 THEN 411 WHEN 1 THEN 412 WHEN 2 THEN 417 ELSE 419 END)::bigint
        * 100000000 + (r / 4 + 1) * 100 AS code FROM generate_series(0, :revenue_accounts - 1) r;
INSERT INTO wpl.tbplano (loaano, plncodigo, plndescricao, plnanalitica, plntipoplano)
SELECT :year, c, 'RECEITA ' || c, 0, 1 FROM unnest(ARRAY[4, 41, 411, 412, 417, 419, 9, 91, 917]::bigint[]) c
UNION ALL SELECT :year, code, 'RECEITA ' || code, 1, 1 FROM receita
UNION ALL SELECT :year, code + 50000000000, 'DEDUCAO DA RECEITA ' || code, 1, 1 FROM receita WHERE r % 20 = 2;

-- Expense (type 2): groups, 60 elements of 6 digits, 1 to 5 sub-elements of 8 digits each.
CREATE TEMP TABLE elemento AS
SELECT e, (CASE e % 3 WHEN 0 THEN 3190 WHEN 1 THEN 3390 ELSE 4490 END) * 100 + e / 3 + 1 AS code,
    1 + e % 5 AS subs FROM generate_series(0, :elements - 1) e;
INSERT INTO wpl.tbplano (loaano, plncodigo, plndescricao, plnanalitica, plntipoplano)
SELECT :year, c, 'DESPESA ' || c, 0, 2 FROM unnest(ARRAY[3, 31, 33, 44, 319, 339, 449]::bigint[]) c
UNION ALL SELECT :year, code, 'ELEMENTO ' || code, 0, 2 FROM elemento
UNION ALL SELECT :year, code * 100 + s, 'SUBELEMENTO ' || (code * 100 + s), 1, 2
FROM elemento, generate_series(1, subs) s;

-- Accounting (type 3): 50 groups of four digits, analytic accounts of 9 digits under them.
CREATE TEMP TABLE grupo AS
SELECT row_number() OVER () - 1 AS g, p FROM unnest(ARRAY[1111, 1112, 1113, 1114, 1121, 1123,
    1134, 1138, 1141, 1151, 1212, 1231, 1232, 2111, 2112, 2131, 2188, 2211, 2221, 3111, 3121,
    3311, 3321, 3411, 3511, 3611, 3911, 4111, 4211, 4411, 4511, 4521, 4611, 4911, 5211, 5221,
    5311, 5321, 6211, 6212, 6213, 6221, 6311, 6321, 7111, 7211, 7911, 8111, 8211, 8911]) p;
SELECT count(*) AS groups FROM grupo \gset
CREATE TEMP TABLE conta AS
SELECT i, gr.p, gr.p::bigint * 100000 + (i / :groups + 1) * 10 AS code, gr.p / 1000 AS class,
    CASE WHEN gr.p / 10 = 111 OR gr.p IN (1114, 1134, 1212, 2188, 2111) THEN 1
         WHEN gr.p / 1000 IN (1, 2) THEN 2 ELSE 3 END AS indsupfin
FROM generate_series(0, :ledger_accounts - 1) i JOIN grupo gr ON gr.g = i % :groups;
INSERT INTO wpl.tbplano (loaano, plncodigo, plndescricao, plnanalitica, plntipoplano, plnindsupfin)
SELECT DISTINCT :year, x.code, 'CONTA ' || x.code, 0, 3, NULL::int FROM (
    SELECT (p / 1000)::bigint * 100000000 AS code FROM grupo
    UNION SELECT (p / 10)::bigint * 1000000 FROM grupo UNION SELECT p::bigint * 100000 FROM grupo) x
UNION ALL SELECT :year, code, 'CONTA ANALITICA ' || code, 1, 3, indsupfin FROM conta;

-- ---------------------------------------------------------------- appropriations
-- Appropriation d: its action and element are unique together; the managing unit is its body's
-- (body 1 the chamber, the others the prefecture and the funds in turn).
CREATE TEMP TABLE dotacao AS
SELECT d, ac.code AS action, ac.program, ac.body, ac.unit, ac.fn, ac.subfn, el.code AS element,
    el.subs, :link0 + pg_temp.h(d, :links) AS link,
    CASE WHEN ac.body = 1 THEN 2 WHEN (ac.body - 2) % (:units - 1) = 0 THEN 1
         ELSE (ac.body - 2) % (:units - 1) + 2 END AS cli
FROM generate_series(1, :appropriations) d
JOIN acao ac ON ac.a = (d - 1) % :actions
JOIN elemento el ON el.e = ((d - 1) / :actions) % :elements;
INSERT INTO wpl.tbdotacao (loaano, dotcodigo, clicodigo, orgcodigo, undcodigo, tfccodigo,
    tsfcodigo, pgrcodigo, acocodigo, plncodigo, dotvalor, vincodigo, loaanovinculo)
SELECT y, d, cli, body, unit, fn, subfn, program, action, element,
    (10000 + pg_temp.h(d, 2000000))::numeric(15, 2), link, y
FROM dotacao, (VALUES (:year), (:prev), (:prev2)) yy(y);
INSERT INTO wpl.tbvinculodotacao SELECT y, d, y, link FROM dotacao, (VALUES (:year), (:prev), (:prev2)) yy(y);

-- ---------------------------------------------------------------- expense execution
-- Commitments of the year (1 ordinary, 2 estimated, 3 global), each liquidated one to three
-- times and each liquidation paid; a few reversals of each kind. Commitments of the two years
-- before are the payables carried into the year (one in eight of them).
CREATE TEMP TABLE empenho AS
SELECT k, y, dt.cli, dt.d, el.code * 100 + 1 + pg_temp.h(k, el.subs) AS account,
    200001 + pg_temp.h(k, :suppliers) AS supplier, 1 + pg_temp.h(k * 7, 3) AS species,
    make_date(y, 1, 1) + pg_temp.h(k * 3, 300)::int AS issued,
    (100 + pg_temp.h(k * 5, 60000))::numeric(15, 2) AS amount
FROM (SELECT k, :year AS y FROM generate_series(1, :commitments) k
      UNION ALL SELECT k, :prev FROM generate_series(1, :commitments / 8) k
      UNION ALL SELECT k, :prev2 FROM generate_series(1, :commitments / 30) k) c
JOIN dotacao dt ON dt.d = 1 + pg_temp.h(k * 11 + y, :appropriations)
JOIN elemento el ON el.code = dt.element;
INSERT INTO weo.tbempenho (clicodigo, loaano, empnro, empsub, emphistorico, unicodigo,
    dotcodigo, plncodigo, empvalor, empanoinscresto, empanobaixaresto, empdataemissao, empespecie)
SELECT cli, y, k, 0, 'EMPENHO ' || k || '/' || y, supplier, d, account, amount,
    CASE WHEN y < :year THEN y + 1 END, NULL, issued, species FROM empenho;
INSERT INTO weo.tbempenhoest (clicodigo, loaano, loaanoemp, empnro, empsub, estvalor, estdata,
    esttipocancresto)
SELECT cli, CASE WHEN y < :year THEN :year ELSE y END, y, k, 0, round(amount / 10, 2),
    CASE WHEN y < :year THEN make_date(:year, 1 + k % 12, 10) ELSE issued + 20 END,
    CASE WHEN y < :year THEN 1 + k % 2 ELSE 0 END
FROM empenho WHERE k % 31 = 4;
CREATE TEMP TABLE liquidacao AS
SELECT em.cli, em.y AS yemp, j, row_number() OVER (ORDER BY em.y, em.k, j) AS seq, em.k,
    CASE WHEN em.y < :year THEN make_date(:year, 1 + (em.k + j) % 11, 5)
         ELSE least(em.issued + 25 * j, make_date(em.y, 12, 20)) END AS liqdate,
    round(em.amount * 0.8 / (1 + em.k % 3), 2) AS amount
FROM empenho em, generate_series(1, 1 + (em.k % 3)::int) j;
ALTER TABLE liquidacao ADD COLUMN yliq int;
UPDATE liquidacao SET yliq = extract(year FROM liqdate);
INSERT INTO weo.tbliquidacao (clicodigo, loaano, liqtipo, liqsequencia, loaanoemp, empnro,
    liqvalor, liqdata, empsub)
SELECT cli, yliq, 1, seq, yemp, k, amount, liqdate, 0 FROM liquidacao;
INSERT INTO weo.tbliquidacaoest SELECT cli, yliq, yliq, 1, seq, round(amount / 5, 2), liqdate + 3
FROM liquidacao WHERE seq % 97 = 5;
INSERT INTO wfc.tbpagamento (clicodigo, loaano, pagtipoemp, pagnumero, loaanoliq, liqtipo,
    liqsequencia, pagvalor, pagdata)
SELECT cli, extract(year FROM least(liqdate + 7, make_date(yliq, 12, 31))), 1, seq, yliq, 1, seq,
    amount, least(liqdate + 7, make_date(yliq, 12, 31)) FROM liquidacao WHERE seq % 13 <> 0;
INSERT INTO wfc.tbpagamentoest SELECT clicodigo, loaano, pagtipoemp, pagnumero,
    round(pagvalor / 4, 2), pagdata + 1 FROM wfc.tbpagamento WHERE pagnumero % 151 = 7
    AND pagdata < make_date(loaano, 12, 30);

-- ---------------------------------------------------------------- revenue
-- Budget per analytic account (the prefecture's, one in ten also the health fund's and the
-- FUNDEB fund's), collections on several days of every month, a few reversals.
CREATE TEMP TABLE orcamento AS
SELECT r.code, c.cli, :link0 + pg_temp.h(r.r + c.cli, :links) AS link,
    (50000 + pg_temp.h(r.r, 5000000))::numeric(15, 2) AS amount
FROM receita r, (VALUES (1), (3), (7)) c(cli) WHERE c.cli = 1 OR r.r % 10 = c.cli
UNION ALL
SELECT r.code + 50000000000, 1, :link0 + pg_temp.h(r.r + 1, :links), 10000 FROM receita r WHERE r.r % 20 = 2;
INSERT INTO wpl.tborcamento SELECT :year, code, cli, link, amount FROM orcamento;
INSERT INTO wfc.tbreceita
SELECT cli, :year, row_number() OVER (PARTITION BY cli ORDER BY code, m, n), code, link,
    make_date(:year, m, 1 + ((n * 5 + code) % 28)::int),
    (10 + pg_temp.h(code + m * 31 + n, 200000))::numeric(15, 2),
    CASE WHEN code / 10000000000 = 9 THEN 95 END
FROM orcamento, generate_series(1, 12) m, generate_series(1, 1 + pg_temp.h(code + m, 5)::int) n
WHERE pg_temp.h(code, 10) < 8;
INSERT INTO wfc.tbreceitaest SELECT clicodigo, loaano, recsequencia, 1, plncodigo, vincodigo,
    least(recdata + 4, make_date(:year, 12, 31)), round(recvalor / 3, 2)
FROM wfc.tbreceita WHERE recsequencia % 53 = 9;

-- ---------------------------------------------------------------- accounting entries
-- Combination j is one managing unit's account under one resource link (liabilities other
-- than the financial ones have none). Every month but about one in ten has one to three
-- entries; assets and liabilities open the year (98), results close it (99).
CREATE TEMP TABLE combo AS
SELECT j, 1 + j % :units AS cli, ct.code, ct.class, ct.indsupfin,
    CASE WHEN ct.class = 2 AND ct.indsupfin <> 1 THEN NULL ELSE :link0 + pg_temp.h(j, :links) END AS link
FROM generate_series(0, :ledger_combos - 1) j JOIN conta ct ON ct.i = (j / :units) % :ledger_accounts;
INSERT INTO wpm.tblancamento
SELECT :year, cli, code, link, 1, make_date(:year, m, 1 + pg_temp.h(j * 13 + m * 7 + n, 28)::int),
    (CASE WHEN (j + m + n) % 2 = 0 THEN 1 ELSE -1 END) * (1 + pg_temp.h(j * 17 + m + n, 90000))::numeric(15, 2)
FROM combo, generate_series(1, 12) m, generate_series(1, 1 + pg_temp.h(j + m * 101, 3)::int) n
WHERE pg_temp.h(j * 12 + m, 10) <> 0;
INSERT INTO wpm.tblancamento
SELECT :year, cli, code, link, 98, make_date(:year, 1, 1),
    (CASE WHEN class = 1 THEN 1 ELSE -1 END) * (1000 + pg_temp.h(j, 900000))::numeric(15, 2)
FROM combo WHERE class IN (1, 2);
INSERT INTO wpm.tblancamento
SELECT :year, cli, code, link, 99, make_date(:year, 12, 31), (1 + pg_temp.h(j, 50000))::numeric(15, 2)
FROM combo WHERE class IN (3, 4);

-- Closed months: December is the open month of every unit, the prefecture's year closed.
INSERT INTO wcp.tbconfdata SELECT :year, u, 1, 12 FROM generate_series(1, :units) u;
INSERT INTO wcp.tbencerramento SELECT :year, u, CASE WHEN u = 1 THEN 5 ELSE 3 END
FROM generate_series(1, :units) u;

-- ---------------------------------------------------------------- legal texts and alterations
INSERT INTO wlg.tbcategoriatexto VALUES (1, 1, 'Lei'), (2, 1, 'Decreto'), (3, 1, 'Portaria');
INSERT INTO wlg.tbtextojuridico
SELECT t, 1, cat, 1, row_number() OVER (PARTITION BY cat ORDER BY t), :year,
    CASE WHEN t % 7 = 0 THEN '<p>Dispoe sobre o assunto <strong>' || t || '</strong></p>'
         ELSE 'Ementa do texto ' || t END
FROM (SELECT t, CASE WHEN t % 4 = 0 THEN 1 WHEN t % 7 = 1 THEN 3 ELSE 2 END AS cat
      FROM generate_series(1, :legal_texts) t) x;
INSERT INTO wlg.tbmovimentotexto SELECT txjcodigo, 2, make_date(:year, 1, 1) + (txjcodigo * 3) % 360
FROM wlg.tbtextojuridico WHERE txjcodigo % 10 <> 9;
-- Acts of the prefecture: a law and a decree each; additions on one appropriation, funded by
-- annulling another, by excess revenue or by a link's surplus.
CREATE TEMP TABLE dot1 AS SELECT row_number() OVER (ORDER BY d) - 1 AS n, d FROM dotacao WHERE cli = 1;
SELECT count(*) AS dots1 FROM dot1 \gset
INSERT INTO wlg.tbmovimentotexto SELECT t, 6, make_date(:year, 1, 1) + (t * 3) % 360
FROM generate_series(1, :legal_texts) t WHERE t % 4 = 0 OR t % 7 NOT IN (1);
INSERT INTO wpl.tbalteracaoloa SELECT :year, 1, n, make_date(:year, 1, 15) + (n * 300 / :alteration_acts),
    'ALTERACAO ORCAMENTARIA ' || n, 4 * (1 + n % greatest(1, :legal_texts / 4)),
    (SELECT min(t) FROM generate_series(1, :legal_texts) t WHERE t % 4 <> 0 AND t % 7 <> 1 AND t >= n)
FROM generate_series(1, :alteration_acts) n;
INSERT INTO wpl.tbaltfinloa
SELECT :year, 1, x.n, 1, 1, 1, NULL, 1, a.d, NULL, NULL, v FROM (
    SELECT n, (1000 + pg_temp.h(n, 80000))::numeric(15, 2) AS v FROM generate_series(1, :alteration_acts) n) x
JOIN dot1 a ON a.n = pg_temp.h(x.n * 3, :dots1)
UNION ALL
SELECT :year, 1, x.n, 1, 2, 2, CASE x.n % 3 WHEN 0 THEN 1 WHEN 1 THEN 3 ELSE 2 END,
    CASE x.n % 3 WHEN 0 THEN 1 ELSE 2 END, CASE WHEN x.n % 3 = 0 THEN b.d END,
    CASE WHEN x.n % 3 = 1 THEN (SELECT code FROM receita WHERE r = pg_temp.h(x.n, :revenue_accounts)) END,
    CASE WHEN x.n % 3 = 2 THEN :link0 + pg_temp.h(x.n, :links) END, v FROM (
    SELECT n, (1000 + pg_temp.h(n, 80000))::numeric(15, 2) AS v FROM generate_series(1, :alteration_acts) n) x
JOIN dot1 b ON b.n = pg_temp.h(x.n * 3 + 1, :dots1);

-- ---------------------------------------------------------------- physical goals
INSERT INTO wpl.tbmetafisica SELECT g, 'META FISICA ' || g, (ARRAY['unidade', 'km', 'aluno',
    'atendimento', 'servidor'])[1 + g % 5] FROM generate_series(1, :goals) g;
INSERT INTO wpl.tbcadppa VALUES (1, :ppa - 4, :ppa - 1), (2, :ppa, :ppa + 3);
INSERT INTO wpl.tbrefdot SELECT pp, a + 1, body, unit, program, code FROM acao, generate_series(1, 2) pp;
INSERT INTO wpl.tbfisicappa SELECT pp, a + 1, 1 + a % :goals, yr, (10 + a * 3 + yr % 7)::numeric(15, 2)
FROM acao, generate_series(1, 2) pp, generate_series(0, 3) k,
    LATERAL (SELECT CASE pp WHEN 1 THEN :ppa - 4 ELSE :ppa END + k AS yr) x;

-- ---------------------------------------------------------------- procurement
INSERT INTO wco.tbmodalidade VALUES (1, 'CONVITE'), (2, 'TOMADA DE PRECOS'), (3, 'CONCORRENCIA'),
    (5, 'PREGAO'), (6, 'DISPENSA'), (7, 'INEXIGIBILIDADE');
INSERT INTO wco.tbprocesso SELECT 1 + (b % 3 = 0)::int * 2, :year, b, 'FINALIDADE DO PROCESSO ' || b
FROM generate_series(1, :bids) b;
INSERT INTO wco.tbminuta SELECT 1 + (b % 3 = 0)::int * 2, :year, b, :year, b,
    CASE WHEN b % 2 = 0 THEN 1 + b % 2 END, 1 + b % 15, 1 + b % 5 FROM generate_series(1, :bids) b;
INSERT INTO wco.tblicitacao SELECT 1 + (b % 3 = 0)::int * 2, :year, b, :year, b,
    make_date(:year, 1, 5) + (b * 350 / :bids), (ARRAY[1, 2, 3, 5, 5, 5, 6, 7])[1 + b % 8], 1 + b % 9
FROM generate_series(1, :bids) b;
INSERT INTO wco.vw_item_minuta SELECT 1 + (b % 3 = 0)::int * 2, :year, b, (100 + pg_temp.h(b * 10 + i, 50000))::numeric(14, 2)
FROM generate_series(1, :bids) b, generate_series(1, 8) i;
INSERT INTO wco.vw_qcp_vencedor SELECT 1 + (b % 3 = 0)::int * 2, :year, b,
    200001 + pg_temp.h(b * 3 + w, :suppliers), (100 + pg_temp.h(b * 10 + w, 40000))::numeric(14, 2)
FROM generate_series(1, :bids) b, generate_series(1, 1 + b % 3) w;

-- ---------------------------------------------------------------- public works
INSERT INTO wun.tbcaduni VALUES (1, 'M²'), (2, 'Metro'), (3, 'Unidade');
INSERT INTO weo.tbobra SELECT 1 + (w % 5 = 0)::int * 2, CASE WHEN w % 4 = 0 THEN :prev ELSE :year END, w,
    'OBRA ' || w, CASE WHEN w % 3 = 0 THEN 'Detalhe da obra ' || w END,
    make_date(:year, 1, 10) + w % 300, CASE WHEN w % 4 = 0 THEN make_date(:year, 6, 30) END,
    90 + w % 200, 1 + w % 2, 10 + w * 7 % 5000, 1 + w % 3, (50000 + pg_temp.h(w, 3000000))::numeric(15, 2)
FROM generate_series(1, :works) w;
INSERT INTO weo.tbobraendereco SELECT clicodigo, obrano, obrnumero, 1 + obrnumero % :streets, NULL,
    (1 + obrnumero % 900)::text, '', 1 + obrnumero % greatest(5, :streets / 5), NULL, 88570000, 1,
    27, obrnumero % 60, obrnumero % 60, 50, obrnumero % 60, obrnumero % 60 FROM weo.tbobra;
INSERT INTO weo.tbobraacompanhamento SELECT clicodigo, clicodigo, obrano, obrnumero, s, s
FROM weo.tbobra, generate_series(1, 1 + obrnumero % 3) s;

-- ---------------------------------------------------------------- funded debt
INSERT INTO wlg.tbtextojuridico SELECT 900000 + n, 1, 1, 1, 700 + n, :year - 3 - n % 5,
    'Autoriza a operacao de credito ' || n FROM generate_series(1, :debts) n;
INSERT INTO wlg.tbmovimentotexto SELECT 900000 + n, 2, make_date(:year - 3 - n % 5, 3, 1)
FROM generate_series(1, :debts) n;
INSERT INTO wun.tbunico (unicodigo, uninomerazao, unitipopessoa, unicpfcnpj, unirgie)
VALUES (400, 'BANCO REGIONAL S.A.', 2, '33444555000166', ''),
    (401, 'INSTITUTO NACIONAL DO SEGURO SOCIAL', 2, '', '');
INSERT INTO wpm.tbdivida SELECT 1, :year - 3 - n % 5, n, 900000 + n, 400 + n % 2,
    CASE WHEN n % 2 = 0 THEN 'Parcelamento ' || n END, make_date(:year - 3 - n % 5, 4, 1),
    'CT-' || n, 60 + n % 5 * 12, (100000 + pg_temp.h(n, 5000000))::numeric(15, 2), 1, 5 + n % 2, 1
FROM generate_series(1, :debts) n;
INSERT INTO wpm.tbdividacontas SELECT 1, n, :year - 3 - n % 5, :year, t,
    (SELECT code FROM conta WHERE p = CASE t WHEN 2 THEN 2221 ELSE 2211 END ORDER BY i LIMIT 1 OFFSET n % 3)
FROM generate_series(1, :debts) n, (VALUES (2), (3)) tt(t);

-- ---------------------------------------------------------------- payroll
-- Employee e works for the prefecture, the chamber (1 in 20), the health fund (3 in 20) or the
-- FUNDEB fund (4 in 20), with 25 pay entries a month out of 60 events.
CREATE TEMP TABLE servidor AS
SELECT e, CASE WHEN e % 20 = 0 THEN 2 WHEN e % 20 BETWEEN 1 AND 3 THEN 3
               WHEN e % 20 BETWEEN 4 AND 7 THEN 7 ELSE 1 END AS cli,
    1 + pg_temp.h(e, :positions) AS position, 1 + e % 3 AS regime, 1 + pg_temp.h(e * 3, :workplaces) AS place,
    (1800 + pg_temp.h(e, 9000))::numeric(12, 2) AS salary
FROM generate_series(1, :employees) e;
CREATE TEMP TABLE mes AS SELECT m, :year * 100 + m AS om FROM generate_series(1, 12) m;
INSERT INTO wun.tbcencus SELECT row_number() OVER (ORDER BY orgcodigo, undcodigo) * 100,
    lpad(orgcodigo::text, 2, '0') || '.' || lpad(undcodigo::text, 2, '0'), unddescricao FROM wun.tbunidade;
SELECT count(*) AS costcentres FROM wun.tbcencus \gset
INSERT INTO wfp.tbcargo (clicodigo, odomesano, carcodigo, cardescricao, cartipocargo, carvagas, caratribuicoes)
SELECT c.cli, om, p, 'CARGO ' || p, CASE WHEN p % 6 = 0 THEN 'COM' ELSE 'EFE' END, 5 + p % 40, 'ATRIBUICOES ' || p
FROM (SELECT DISTINCT cli FROM servidor) c, mes, generate_series(1, :positions) p;
INSERT INTO wfp.tbregime SELECT c.cli, om, r, (ARRAY['ESTATUTARIO', 'CELETISTA', 'TEMPORARIO'])[r]
FROM (SELECT DISTINCT cli FROM servidor) c, mes, generate_series(1, 3) r;
INSERT INTO wfp.tblocais SELECT c.cli, om, l, 'LOCAL DE TRABALHO ' || l
FROM (SELECT DISTINCT cli FROM servidor) c, mes, generate_series(1, :workplaces) l;
INSERT INTO wfp.tbprovdesc SELECT c.cli, om, v, NULL, 'EVENTO ' || v, CASE WHEN v % 4 = 0 THEN 2 ELSE 1 END
FROM (SELECT DISTINCT cli FROM servidor) c, mes, generate_series(1, :events) v;
INSERT INTO wfp.tbfuncionario SELECT cli, om, e, 500000 + e FROM servidor, mes;
INSERT INTO wfp.tbfuncontrato (clicodigo, odomesano, fcncodigo, funcontrato, regcodigo, funsituacao,
    cltcodigo, carcodigo, nivcodigo, funhorastrabmes, funsalariobase)
SELECT cli, om, e, 1, regime, CASE WHEN (e + m) % 40 = 0 THEN 2 ELSE 1 END, place, position, NULL,
    '200:00', salary FROM servidor, mes;
INSERT INTO wfp.tbfuncentrocusto SELECT cli, om, e, 1, 100 * (1 + pg_temp.h(e, :costcentres)),
    make_date(2010 + e % 15, 3, 1) FROM servidor, mes;
INSERT INTO wfp.tbfuncargo (clicodigo, odomesano, fcncodigo, funcontrato, carcodigo, fcadatainicio,
    fcasegmentoatuacao, qprcodigo)
SELECT cli, om, e, 1, position, make_date(2010 + e % 15, 3, 1),
    CASE WHEN cli = 7 THEN '2' END, CASE WHEN cli = 7 THEN 3 END FROM servidor, mes;
INSERT INTO wfp.tbfunlocais SELECT cli, om, e, 1, place, make_date(2010 + e % 15, 3, 1) FROM servidor, mes;
INSERT INTO wfp.tbpagamento
SELECT cli, om, e, 1, 1, 1 + (e + k * 7) % :events, 30,
    CASE WHEN k = 0 THEN salary ELSE (10 + pg_temp.h(e * 25 + k + m, 1500))::numeric(12, 2) END
FROM servidor, mes, generate_series(0, 24) k;
-- FUNDEB commitments of the fund's payroll: 60 share (118000) for most, 40 share for one in five.
INSERT INTO wfp.tbempenhofolha SELECT cli, om, 500000 + e, e, 1,
    CASE WHEN e % 5 = 0 THEN 119000 ELSE 118000 END, '31901101', 1, salary
FROM servidor, mes WHERE cli = 7;

-- ---------------------------------------------------------------- indexes on the natural keys
CREATE INDEX ON weo.tbempenho (clicodigo, loaano, empnro);
CREATE INDEX ON weo.tbempenhoest (clicodigo, loaanoemp, empnro);
CREATE INDEX ON weo.tbliquidacao (clicodigo, loaano, liqsequencia);
CREATE INDEX ON weo.tbliquidacao (clicodigo, loaanoemp, empnro);
CREATE INDEX ON weo.tbliquidacaoest (clicodigo, loaanoliq, liqsequencia);
CREATE INDEX ON wfc.tbpagamento (clicodigo, loaanoliq, liqsequencia);
CREATE INDEX ON wfc.tbpagamento (clicodigo, loaano, pagnumero);
CREATE INDEX ON wpm.tblancamento (loaano, clicodigo, plncodigo);
CREATE INDEX ON wfp.tbpagamento (clicodigo, odomesano, fcncodigo);
CREATE INDEX ON wfp.tbfuncentrocusto (clicodigo, odomesano, fcncodigo);
CREATE INDEX ON wfp.tbfuncargo (clicodigo, odomesano, fcncodigo);
CREATE INDEX ON wfp.tbfunlocais (clicodigo, odomesano, fcncodigo);
CREATE INDEX ON wfp.tbfuncionario (clicodigo, odomesano, fcncodigo);
CREATE INDEX ON wfp.tbfuncontrato (clicodigo, odomesano, fcncodigo);
CREATE INDEX ON wun.tbunicoendereco (unicodigo);
ANALYZE;

-- What was made, one line per source table.
SELECT n.nspname || '.' || c.relname AS tabela, c.reltuples::bigint AS linhas
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind = 'r' AND n.nspname IN ('wun', 'wpl', 'wfc', 'wpm', 'wcp', 'wfp', 'wco', 'weo', 'wlg')
    AND c.reltuples > 0
ORDER BY c.reltuples DESC, 1;
