#pragma once
// Where a thing sits inside a rectangle.

enum TAlignment
{
    LEFT_UP = 0,
    CENTER_UP = 1,
    RIGHT_UP = 2,
    LEFT_CENTER = 3,
    CENTER_CENTER = 4,
    RIGHT_CENTER = 5,
    LEFT_DOWN = 6,
    CENTER_DOWN = 7,
    RIGHT_DOWN = 8
};
