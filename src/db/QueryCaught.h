#pragma once
// What a query's catch-all handler caught, said as every handler says it (MyUtils::ReportCaught), unless
// the database link went under the query: the link's own line ("Database link lost") says that once,
// so the query's exception is only counted and the log gets no engine text for each query that failed
// with it.

#include <string>

namespace kivra_db
{

// Call only inside a catch block, on the thread that ran the query.
void ReportCaughtQuery(const std::string& place, const std::string& detail = std::string());

} // namespace kivra_db
