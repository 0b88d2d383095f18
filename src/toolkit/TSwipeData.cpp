/*
 * Counts a reference down; a counter already at 0 deletes the record too.
 */
#include "TSwipeData.h"

void TSwipeData::decRef()
{
    if (ReferenceCounter > 0)
        --ReferenceCounter;
    if (ReferenceCounter == 0)
        delete this;
}
