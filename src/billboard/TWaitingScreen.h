#pragma once
// The screen shown while start-up waits for what the hall's screen needs (the database): a borderless
// window of its own, titled as the billboard's, over the whole display the billboard goes to, dark, with
// one line of text in its middle and nothing else, so that it shows no value it has not read.
//
// It draws with SDL's software renderer and is made, drawn and closed on the thread that starts the
// program, before the draw thread draws anything. The text is drawn with a font of the system
// (FontPath), since the edition's artwork is not known yet; without one the screen stays dark.

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

class TWaitingScreen
{
public:
    static const SDL_Color BACKGROUND;
    static const SDL_Color TEXT;
    // The display (from 1) the billboard's window goes to while its own setting is not read: that
    // setting's default; beyond the displays present it is the last.
    static const int DISPLAY_NUMBER = 2;

    explicit TWaitingScreen(const std::string& line);
    ~TWaitingScreen();
    TWaitingScreen(const TWaitingScreen&) = delete;
    TWaitingScreen& operator=(const TWaitingScreen&) = delete;

    // Makes the window over the display and its renderer; false, with the reason in Error(), when
    // there is no display or no window can be made.
    bool Open();
    // Draws the picture and shows it in the window; false when there is no window.
    bool Show();
    void Close();

    const std::string& Error() const { return mError; }
    // The font file the line is drawn with; empty when none was found (the screen is then dark only).
    const std::string& FontPath() const { return mFontPath; }

    // The first TrueType font of the system: the usual sans-serif one when present, else the first
    // ".ttf" file under the system's font folder; empty when there is none.
    static std::string FindSystemFont();

private:
    void MakeText(int windowHeight);

    std::string mLine;
    std::string mError;
    std::string mFontPath;
    SDL_Window* mpWindow = nullptr;
    SDL_Renderer* mpRenderer = nullptr;
    SDL_Texture* mpText = nullptr;
    SDL_Rect mTextPlace{0, 0, 0, 0};
};
