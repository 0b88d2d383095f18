/*
 * Stores a message text and its display time, taking the record's mutex for each read or write
 * through a scope guard. Text and time are locked separately.
 */
#include "TGUIMessageData.h"

namespace
{
// Holds an SDL mutex for one scope.
class MutexHold
{
public:
    explicit MutexHold(SDL_mutex* mutex) : mMutex(mutex) { SDL_LockMutex(mMutex); }
    ~MutexHold() { SDL_UnlockMutex(mMutex); }
    // A copy would unlock the same mutex a second time.
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    SDL_mutex* mMutex;
};
} // namespace

TGUIMessageData::TGUIMessageData(bool temporary) : mMutex(SDL_CreateMutex()), bTemporary(temporary) {}

TGUIMessageData::~TGUIMessageData() { SDL_DestroyMutex(mMutex); }

void TGUIMessageData::setText(const std::string& text)
{
    MutexHold hold(mMutex);
    mMessageText = text;
}

std::string TGUIMessageData::getText() const
{
    // The returned string is copied before the guard is destroyed, so still under the lock.
    MutexHold hold(mMutex);
    return mMessageText;
}

void TGUIMessageData::setShowForMs(int ms)
{
    MutexHold hold(mMutex);
    mShowForMs = ms;
}

int TGUIMessageData::getShowForMs() const
{
    MutexHold hold(mMutex);
    return mShowForMs;
}
