// The reference schema's text functions give the same text whatever the locale the client
// database was created with: the statements that write names through ucword publish them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/entity/LibFuncaoDiv.h"
#include "support/PgFixture.h"

using namespace orvane::test;

namespace {

struct Locale {
    const char* name;
    const char* createOptions;
};

// Only the second entry pins the collation and character type; the first leaves both to the
// server, so it covers whatever locale that server was set up with.
const std::vector<Locale> kLocales = {
    {"the server's own locale", "ENCODING 'UTF8'"},
    {"the C locale", "ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"},
};

}  // namespace

TEST(ClientTextFunctions, UcwordCapitalisesEveryWordAlikeUnderAnyLocale) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A word starts after a space, an apostrophe or a hyphen, and its other letters are lowered:
    // "15-a" gives "15-A" and "d'oeste" gives "D'Oeste". The accented letters matter most, since
    // the C locale does not change their case by itself.
    const std::vector<Case> cases = {
        {"SÃO JOSÉ DO CERRITO", "São José Do Cerrito"},
        {"são josé", "São José"},
        {"hortifruti d'oeste ltda", "Hortifruti D'Oeste Ltda"},
        {"LICITAÇÃO", "Licitação"},
        {"ÁGUA DOCE", "Água Doce"},
        {"obras e serviços de engenharia", "Obras E Serviços De Engenharia"},
        {"rua xv de novembro, 15-a", "Rua Xv De Novembro, 15-A"},
        {"ALÉM-MAR", "Além-Mar"},
        {"", ""},
    };
    for (const Locale& locale : kLocales) {
        SCOPED_TRACE(locale.name);
        // PostgreSQL fixes these locale settings when a database is created, so each locale needs
        // its own database.
        PgDatabase db("ucword", {"schema/common-functions.sql"}, locale.createOptions);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // The brackets make an empty result visible as "[]"; a NULL would swallow them too.
            EXPECT_EQ(
                db.query("SELECT '[' || ucword(" + orvane::run::QuotedStr(c.text) + ") || ']'"),
                "[" + std::string(c.expected) + "]\n");
        }
        EXPECT_EQ(db.query("SELECT ucword(NULL) IS NULL"), "t\n");
    }
}
