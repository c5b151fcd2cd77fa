#pragma once

#include <string>
#include <string_view>

#include "run/entity/PersonRegistry.h"

namespace orvane::entities {

// The uses of the person registry (run/entity/PersonRegistry) that several units share: the two
// routines other units call, and the inline forms that read the person from the caller's own
// source row. Each returns the configuration a unit hands to run::personLookup.

// IPM: the person of a document number read from the IPM unified register (wun.tbunico);
// refusals are only logged. A document the source does not know gives a null person.
run::PersonUse CadastraPessoaIpm(std::string documentColumn);

// e-Pública: the person of a supplier id, read from fornecedor/pessoa and stored without city;
// refusals are only logged. A blank supplier id gives a null person without a statement, as
// does a supplier the source does not have.
run::PersonUse CadastraPessoaPublica(std::string supplierColumn);

// Where the inline forms' city comes from.
enum class CityRule {
    NameGiven,          // looked up when the trimmed city name is not blank
    NameAndStateGiven,  // ... and the trimmed state is not blank either (Betha Sapo)
    Always,             // the caller's query always has one (inner joins)
};

// The full form: the caller's row holds fltipo, cdcpfcnpj, cdrginscricao, nmpessoa, dsendereco,
// dsnumero, dscomplemento, nmbairro, cdcep, nmcidade and flsigla. A refused insert fails the
// caller's item. `defaultState`: the state id written when the abbreviation matches none (the
// Betha Sapo form's COALESCE, 0 for none).
run::PersonUse fullForm(CityRule rule, int defaultState = 0);

// The short form: the caller's row holds cdcpf and nmpessoa; the person is stored as a natural
// person with that name only. A refused insert fails the caller's item.
run::PersonUse shortForm();

// An e-Pública document in the layout of its type: "99.999.999/9999-99" for type "J", else
// "999.999.999-99"; a shorter document is left-padded with "0" first, a longer one is given
// back as it is.
std::string publicaDocument(std::string_view type, std::string_view document);

// Statement texts the uses share.
extern const char* const kPersonByDocument;       // $1 document, exact
extern const char* const kFirstPersonByDocument;  // same, lowest id
extern const char* const kNextPersonId;           // column nextid
extern const char* const kCityByNameAndState;     // $1 name, $2 state; UPPER(clear()) both sides
extern const char* const kCityInsert;             // $1 id, $2 state, $3 name

// The IPM postal code expression of a numeric column: eight digits (a code that lost its leading
// zero as a number gets it back) as 99.999-999.
std::string ipmPostalCode(const std::string& column);

}  // namespace orvane::entities
