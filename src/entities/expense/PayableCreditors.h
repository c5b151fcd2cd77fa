#pragma once

#include <string>

#include "run/entity/PersonRegistry.h"

namespace orvane::entities::expense {

// The creditors of payables carried over in the person registry, one use per replacing source.
run::PersonUse ipmCreditor();
run::PersonUse sapoCreditor();
run::PersonUse publicaCreditor();

// Betha Sapo offers each payable's resource link to the year's links; whatever the client says
// is ignored (a link already there is the usual answer).
run::RowLookup sapoLinkOffer();

// e-Pública's document of the person `alias`, formatted by its type: the CNPJ as
// 99.999.999/9999-99, the CPF as 999.999.999-99, each first left-padded with "0" to its length
// (a document kept as a number loses its leading zeros).
std::string publicaFormattedDocument(const std::string& alias);

}  // namespace orvane::entities::expense
