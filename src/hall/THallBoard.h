#pragma once
// The latest readings of the billboard, handed in by the main loop and read by the hall service's
// thread and the metrics endpoint; it also notes when the win numbers last changed. Its lock is held
// only to copy.

#include "THallReadings.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace hall
{

class THallBoard
{
public:
    struct Snapshot
    {
        std::optional<THallReadings> Readings;
        // Tick of the last change of the win numbers (of their first reading until one changes).
        std::optional<uint32_t> WinNumbersChangedAt;
    };

    void Publish(const THallReadings& readings, uint32_t now);
    Snapshot Take() const;

private:
    mutable std::mutex mMutex;
    Snapshot mLatest;
};

} // namespace hall
