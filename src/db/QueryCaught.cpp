/*
 * Logs what a query's handler caught, or merely counts it while a link loss is pending.
 */
#include "QueryCaught.h"

#include "CaughtExceptions.h"
#include "ibpp.h"

namespace kivra_db
{

void ReportCaughtQuery(const std::string& place, const std::string& detail)
{
    if (IBPP::LinkLossPending())
        MyUtils::CountCaught();
    else
        MyUtils::ReportCaught(place, detail);
}

} // namespace kivra_db
