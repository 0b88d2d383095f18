#pragma once
// What a `catch (...)` caught, said once and counted. A handler calls ReportCaught inside its catch
// block: the exception is counted for the whole process (the hall metrics read the count), and a
// warning names the place, the exception's type and its text, at most once a minute for each place
// and type (tick clock); the line after a quiet minute says how many of that kind went unsaid.
//
// Any thread may report. The line goes to the toolkit's connected log (ToolkitLog.h); without one it
// is only counted. Not for signal handlers, nor for the log's own shutdown: those only comment why
// they keep quiet.

#include <cstdint>
#include <string>

namespace MyUtils
{

// The least time between two lines of one kind, in milliseconds.
constexpr uint32_t kCaughtReportIntervalMs = 60000;
// The level of the lines: a warning.
constexpr uint32_t kCaughtReportLevel = 4;

// Call only inside a catch block. place names where it was caught (with the type of the exception it
// makes the kind); detail, when given, is added to the line without making a kind of its own.
void ReportCaught(const std::string& place, const std::string& detail = std::string());

// Counts the exception being handled without a line: for a handler whose cause another line says
// already (a query that failed because the database link went, which the link's own line names).
void CountCaught();

// The exception being handled as text: its message and type ("text (type)"), the text of a thrown
// string, or "an exception of type T"; "no exception" outside a catch block.
std::string CaughtText();

// Exceptions reported since the process started.
uint64_t CaughtCount();

// Forgets when each kind was last said (not the count), so that the next report of every kind is
// said at once; for tests that look for the line.
void ForgetCaughtReports();

} // namespace MyUtils
