/*
 * Measures how long after each number stamp the watched place settles on a new picture, and sums
 * up the delays. The readers turn text lines into stamps and frames; Summarise picks the stamps
 * that can be judged and asks ShowingDelayMs about each. Frames must be in ascending time order,
 * because they are searched by bisection and the last one is taken as the end of the recording.
 */
#include "WinNumberLatency.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace bench
{

namespace
{
// The first frame presented after `ms` (the one before it, if any, is on screen at `ms`).
std::vector<TFrame>::const_iterator FirstAfter(const std::vector<TFrame>& frames, double ms)
{
    // A frame at exactly `ms` counts as already on screen, not as after it.
    return std::upper_bound(frames.begin(), frames.end(), ms,
                            [](double at, const TFrame& frame) { return at < frame.Ms; });
}

// One record a line, until a line that `parse` does not take.
template <typename Record, typename Parse>
std::vector<Record> ReadLines(std::istream& in, Parse parse)
{
    std::vector<Record> records;
    std::string line;
    while (std::getline(in, line))
    {
        // A new stream for each line, so the std::hex set by ReadFrames does not reach the next
        // one. A blank line fails to parse and ends the reading too.
        std::istringstream fields(line);
        Record record;
        if (!parse(fields, record))
            break;
        records.push_back(record);
    }
    return records;
}
} // namespace

std::optional<double> ShowingDelayMs(const TNumberStamp& stamp, const std::vector<TFrame>& frames, double settleMs)
{
    const double settledAt = stamp.Ms + settleMs;
    if (frames.empty() || frames.back().Ms < settledAt)
        return std::nullopt;
    auto run = FirstAfter(frames, stamp.Ms);
    const TFrame* before = run == frames.begin() ? nullptr : &*(run - 1);
    // Walks runs of equal pictures. With a stamp at 1000, A on screen, B from 1010, C from 1030
    // and D from 1400, B lasts only 20 ms and C 370, so the delay is 30.
    while (run != frames.end() && run->Ms <= settledAt)
    {
        const uint64_t picture = run->Picture;
        auto next =
            std::find_if(run, frames.end(), [picture](const TFrame& frame) { return frame.Picture != picture; });
        // The last run is only known to last until the last frame.
        const double until = next == frames.end() ? frames.back().Ms : next->Ms;
        if ((!before || picture != before->Picture) && until - run->Ms >= kHeldMs)
            return run->Ms - stamp.Ms;
        run = next;
    }
    return std::nullopt;
}

TLatencySummary Summarise(const std::vector<TNumberStamp>& stamps, const std::vector<TFrame>& frames, double settleMs,
                          double fromMs)
{
    TLatencySummary summary;
    std::vector<double> delays;
    for (size_t i = 0; i < stamps.size(); ++i)
    {
        const TNumberStamp& stamp = stamps[i];
        const bool repeated = i > 0 && stamps[i - 1].Number == stamp.Number;
        // The same reach test as in ShowingDelayMs, so an empty result below can only mean that
        // the number was not seen.
        if (repeated || stamp.Ms < fromMs || frames.empty() || frames.back().Ms < stamp.Ms + settleMs)
            continue;
        ++summary.Numbers;
        if (std::optional<double> delay = ShowingDelayMs(stamp, frames, settleMs))
            delays.push_back(*delay);
        else
            ++summary.Unseen;
    }
    summary.MedianMs = Median(delays);
    summary.WorstMs = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    return summary;
}

// Takes a copy, as it sorts: 30, 10, 20, 40 gives (20 + 30) / 2 = 25.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<TNumberStamp> ReadStamps(std::istream& in)
{
    return ReadLines<TNumberStamp>(in, [](std::istream& fields, TNumberStamp& stamp) {
        return static_cast<bool>(fields >> stamp.Ms >> stamp.GameId >> stamp.Number);
    });
}

std::vector<TFrame> ReadFrames(std::istream& in)
{
    return ReadLines<TFrame>(in, [](std::istream& fields, TFrame& frame) {
        return static_cast<bool>(fields >> frame.Ms >> std::hex >> frame.Picture);
    });
}

} // namespace bench
