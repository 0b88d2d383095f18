// The latency of the win number for scripts/bench:
//
//   latency STAMPS FRAMES SETTLE_MS FROM_MS
//
// STAMPS: the simulator's stamp file (--stamp-file), FRAMES: the frame counter's log of the watched
// place (KIVRA_WATCH_LOG). Prints one line "<numbers> <unseen> <median ms> <worst ms>" over the
// stamps from FROM_MS on (monotonic milliseconds), each looked for within SETTLE_MS after its stamp.

#include "WinNumberLatency.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: latency STAMPS FRAMES SETTLE_MS FROM_MS\n");
        return 2;
    }
    std::ifstream stampFile(argv[1]), frameFile(argv[2]);
    if (!stampFile || !frameFile)
    {
        std::fprintf(stderr, "latency: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const bench::TLatencySummary summary = bench::Summarise(
        bench::ReadStamps(stampFile), bench::ReadFrames(frameFile), std::atof(argv[3]), std::atof(argv[4]));
    std::printf("%d %d %.0f %.0f\n", summary.Numbers, summary.Unseen, summary.MedianMs, summary.WorstMs);
    return 0;
}
