/*
 * Takes a per-client advisory lock through the caller's query and builds the message for when it
 * is held elsewhere.
 */
#include "run/driver/RunLock.h"

#include "db/Query.h"

namespace orvane::run {

bool takeRunLock(db::Query& client, const std::string& clientCode) {
    client.close();
    // The code is any positive number; its rest modulo 2^31 fits the lock's int4 key.
    client.setSql("SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(kRunLockNamespace) +
                  ", ($1::numeric % 2147483648)::integer) THEN 1 ELSE 0 END AS taken");
    // Codes 5 and 2147483653 both give key 5, so such clients would exclude each other although
    // their codes differ.
    client.setParams({clientCode});
    client.open();
    const bool taken = client.fieldByName("taken") == "1";
    client.close();
    // Clears the code so that the caller's next statement on this query does not start with it.
    client.setParams({});
    return taken;
}

std::string runLockBusyText(const std::string& clientCode) {
    return "Outra sincronização do cliente " + clientCode +
           " já está em andamento neste Database Cliente (em outra instalação ou computador). "
           "Nada foi gravado; aguarde o seu término.";
}

}  // namespace orvane::run
