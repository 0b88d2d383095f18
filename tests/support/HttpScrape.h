#pragma once
// Scraping a metrics endpoint on loopback for tests: a free port to give it, one HTTP GET, and the
// value of one series of a Prometheus text page.

#include <optional>
#include <string>

namespace kivra_test
{

// A loopback port that nothing listens on at the moment of the call.
int FreeLoopbackPort();

// Sends the request to 127.0.0.1:port and returns all that comes back until the other side closes
// (or nothing comes for timeoutMs).
std::string HttpExchange(int port, const std::string& request, int timeoutMs = 5000);

// The body of "GET path" on 127.0.0.1:port; empty when nothing answered with 200.
std::string HttpGet(int port, const std::string& path, int timeoutMs = 5000);

// The value of the series (its name with labels as written, e.g. "x_total" or "pot{level=\"1\"}") in
// a text page; none when the page has no such line.
std::optional<double> MetricValue(const std::string& page, const std::string& series);

} // namespace kivra_test
