#pragma once
// The record of a touch swipe that an SDL user event may carry in its first data pointer. It lives on
// the heap and is shared by reference counting: whoever hands it on holds a reference, and the last
// decRef deletes it.

#include <cstdint>

struct TSwipeData
{
    int32_t Direction = 0;
    int32_t StartPos[2] = {0, 0};
    int32_t Position[2] = {0, 0};
    int32_t RelativeDiff[2] = {0, 0};
    int32_t StartDiff[2] = {0, 0};
    double Speed = 0;
    double Velocity[2] = {0, 0};
    uint32_t StartTS = 0; // ms
    uint32_t EndTS = 0;   // ms
    uint32_t ReferenceCounter = 0;

    // Drops one reference; the record deletes itself when none is left.
    void decRef();
};
