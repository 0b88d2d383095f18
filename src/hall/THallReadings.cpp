/*
 * Composes the status text, for example "edition A, wheel link up, database link down, last number
 * none" when no number has been read.
 */
#include "THallReadings.h"

namespace hall
{

namespace
{
const char* UpOrDown(bool up)
{
    return up ? "up" : "down";
}
} // namespace

std::string THallReadings::StatusLine() const
{
    if (!Waiting.empty())
        return Waiting;
    std::string line = "edition " + (Edition.empty() ? std::string("unknown") : Edition);
    line += ", wheel link " + std::string(UpOrDown(WheelLinkUp));
    line += ", database link " + std::string(UpOrDown(DatabaseLinkUp));
    // An absent value drops the phrase altogether, so it is not mistaken for "down".
    if (CommandEventsUp)
        line += ", command events " + std::string(UpOrDown(*CommandEventsUp));
    line += ", last number " + (LastWinNumber ? std::to_string(*LastWinNumber) : std::string("none"));
    return line;
}

} // namespace hall
