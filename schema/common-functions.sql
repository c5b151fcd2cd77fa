-- Text functions that both datacenter databases offer and the program's statements call.
-- clear(t): t without accents, for accent-insensitive comparisons of names.
-- ucword(t): every word capitalised, the rest in lower case.
CREATE OR REPLACE FUNCTION public.clear(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT translate(t,
    'ÁÀÂÃÄÅáàâãäåÉÈÊËéèêëÍÌÎÏíìîïÓÒÔÕÖóòôõöÚÙÛÜúùûüÇçÑñÝýÿ',
    'AAAAAAaaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCcNnYyy')
$$;

-- ucword gives the same text under any locale of the database: lower() and upper() change
-- only ASCII letters under the C locale, and initcap() would end a word at an accented letter
-- there ("SãO José"), so the accented letters of Portuguese (and the rest of Latin-1) are
-- mapped by hand. A word is a run of letters and digits; anything else (a blank, an
-- apostrophe, a hyphen) starts a new one, so "d'oeste" gives "D'Oeste".
CREATE OR REPLACE FUNCTION public.ucword(t text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  WITH letters AS (
    SELECT 'ÁÀÂÃÄÅÆÉÈÊËÍÌÎÏÐÓÒÔÕÖØÚÙÛÜÇÑÝÞ'::text AS upper_accented,
           'áàâãäåæéèêëíìîïðóòôõöøúùûüçñýþ'::text AS lower_accented
  ), lowered AS (
    SELECT translate(lower(t), upper_accented, lower_accented) AS l, upper_accented,
           lower_accented
    FROM letters
  ), chars AS (
    SELECT i, substr(l, i, 1) AS c, upper_accented, lower_accented
    FROM lowered, generate_series(1, length(l)) AS i
  ), marked AS (
    SELECT i, c, upper_accented, lower_accented,
           coalesce(lag(c ~ '[a-z0-9]' OR strpos(lower_accented || 'ßÿ', c) > 0) OVER (ORDER BY i),
                    false) AS in_word
    FROM chars
  )
  SELECT CASE WHEN t IS NULL THEN NULL
              ELSE coalesce((SELECT string_agg(CASE WHEN in_word THEN c
                                                    ELSE translate(upper(c), lower_accented,
                                                                   upper_accented) END,
                                               '' ORDER BY i)
                             FROM marked), '') END
$$;
