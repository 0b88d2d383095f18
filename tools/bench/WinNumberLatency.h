#pragma once
// How long a screen takes to show a win number: the moments the wheel's reply first carried each
// round's number (stamped by the simulator) against the frames presented, each with a fingerprint of
// the pixels of the place on screen where the number appears (stamped by the frame counter).

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

namespace bench
{

// A reply that first carried a round's win number; milliseconds on the monotonic clock.
struct TNumberStamp
{
    double Ms = 0;
    int GameId = 0;
    int Number = 0;
};

// A frame presented, with the fingerprint of the watched place's pixels.
struct TFrame
{
    double Ms = 0;
    uint64_t Picture = 0;
};

// A picture of the place that stays at least this long is one a player can read (a picture on its
// way to the number, a step of a fade, stays for a frame or two).
constexpr double kHeldMs = 250;

// The milliseconds from the stamp to the first frame that shows the number: the first frame, within
// `settleMs` after the stamp, of a picture of the place other than the one at the stamp that then
// stays for kHeldMs (what comes after it, such as the next round's banner over the number, does not
// matter). Nothing when no such picture comes within `settleMs`, or when the frames end before.
std::optional<double> ShowingDelayMs(const TNumberStamp& stamp, const std::vector<TFrame>& frames, double settleMs);

struct TLatencySummary
{
    int Numbers = 0;     // stamps measured
    int Unseen = 0;      // of them, those no frame was found to show
    double MedianMs = 0; // of the delays found (0 when none)
    double WorstMs = 0;
};

// The delays of every stamp from `fromMs` on whose settling time the frames reach, but for a number
// that repeats the one before it (the place then shows no change).
TLatencySummary Summarise(const std::vector<TNumberStamp>& stamps, const std::vector<TFrame>& frames, double settleMs,
                          double fromMs);

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

// The simulator's lines "<ms> <game id> <number>" and the counter's lines "<ms> <fingerprint in hex>";
// reading stops at the first line that does not parse (a line being written).
std::vector<TNumberStamp> ReadStamps(std::istream& in);
std::vector<TFrame> ReadFrames(std::istream& in);

} // namespace bench
