#pragma once
// A message text for the screen with the time it is to be shown, guarded by its own mutex so that
// the thread that writes it and the thread that shows it need no other lock.

#include <SDL2/SDL_mutex.h>

#include <string>

class TGUIMessageData
{
public:
    // bTemporary tells the reader to delete the record once it has shown it.
    explicit TGUIMessageData(bool bTemporary);
    TGUIMessageData(const TGUIMessageData&) = delete;
    TGUIMessageData& operator=(const TGUIMessageData&) = delete;
    virtual ~TGUIMessageData();

    void setText(const std::string& text);
    std::string getText() const;
    void setShowForMs(int ms);
    int getShowForMs() const;
    bool deleteAfterShow() const { return bTemporary; }

private:
    std::string mMessageText;
    int mShowForMs = 1000;
    SDL_mutex* mMutex;
    bool bTemporary;
};
