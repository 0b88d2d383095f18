/*
 * Puts one line of text in the middle of a dark borderless window. Open makes the window and its
 * renderer, then has MakeText turn the line into a texture once; Show only clears, copies that
 * texture and presents, so it can be called repeatedly. A missing font or a failed rendering
 * leaves the texture null: Open still succeeds and Show draws the background alone.
 */
#include "TWaitingScreen.h"

#include "DetachedCommands.h"
#include "ScreenBounds.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
const char* const WINDOW_TITLE = "Rotavista";
const char* const USUAL_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const FONT_FOLDER = "/usr/share/fonts";
// The line's height as a part of the window's.
const int HEIGHT_PER_LINE = 20;
const int SMALLEST_FONT = 14;

bool IsTrueTypeFile(const std::filesystem::directory_entry& entry)
{
    std::error_code error;
    return entry.is_regular_file(error) && entry.path().extension() == ".ttf";
}
} // namespace

const SDL_Color TWaitingScreen::BACKGROUND{10, 12, 20, 255};
const SDL_Color TWaitingScreen::TEXT{200, 200, 200, 255};

TWaitingScreen::TWaitingScreen(const std::string& line) : mLine(line) {}

TWaitingScreen::~TWaitingScreen()
{
    Close();
}

std::string TWaitingScreen::FindSystemFont()
{
    std::error_code error;
    if (std::filesystem::is_regular_file(USUAL_FONT, error))
        return USUAL_FONT;
    std::filesystem::recursive_directory_iterator entries(
        FONT_FOLDER, std::filesystem::directory_options::skip_permission_denied, error);
    // The error code form of increment ends the search on a failed step instead of throwing.
    // Directory order is unspecified, so the file found first can differ between systems.
    for (; !error && entries != std::filesystem::recursive_directory_iterator(); entries.increment(error))
        if (IsTrueTypeFile(*entries))
            return entries->path().string();
    return std::string();
}

bool TWaitingScreen::Open()
{
    const SDL_Rect bounds =
        kivra_sdl2::ScreenBoundsFor(kivra_sdl2::ReadDisplayBounds(), DISPLAY_NUMBER, nullptr);
    if (bounds.w <= 0 || bounds.h <= 0)
    {
        mError = "no display";
        return false;
    }
    mpWindow = SDL_CreateWindow(WINDOW_TITLE, bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS);
    if (mpWindow)
        mpRenderer = SDL_CreateRenderer(mpWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!mpRenderer)
    {
        // The message is copied before Close, whose SDL calls could replace it. Close then also
        // destroys a window left without a renderer.
        mError = SDL_GetError();
        Close();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    MyUtils::SetWindowsProperties(WINDOW_TITLE, {"add,above"}, "");
    MakeText(bounds.h);
    return true;
}

void TWaitingScreen::MakeText(int windowHeight)
{
    mFontPath = FindSystemFont();
    if (mFontPath.empty() || (!TTF_WasInit() && TTF_Init() != 0))
        return;
    // A window 1080 high gives 54; one lower than 280 gets the floor of 14.
    TTF_Font* font = TTF_OpenFont(mFontPath.c_str(), std::max(SMALLEST_FONT, windowHeight / HEIGHT_PER_LINE));
    if (!font)
    {
        mFontPath.clear();
        return;
    }
    if (SDL_Surface* text = TTF_RenderUTF8_Blended(font, mLine.c_str(), TEXT))
    {
        mpText = SDL_CreateTextureFromSurface(mpRenderer, text);
        mTextPlace = SDL_Rect{0, 0, text->w, text->h};
        SDL_FreeSurface(text);
    }
    TTF_CloseFont(font);
}

bool TWaitingScreen::Show()
{
    if (!mpRenderer)
        return false;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(mpRenderer, &width, &height);
    SDL_SetRenderDrawColor(mpRenderer, BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, BACKGROUND.a);
    SDL_RenderClear(mpRenderer);
    if (mpText)
    {
        // Centred on a copy, so mTextPlace keeps just the size. A 600 wide text in a 1920 wide
        // output starts at 660; a text wider than the output gets a negative start and loses both
        // ends equally.
        SDL_Rect place = mTextPlace;
        place.x = (width - place.w) / 2;
        place.y = (height - place.h) / 2;
        SDL_RenderCopy(mpRenderer, mpText, nullptr, &place);
    }
    SDL_RenderPresent(mpRenderer);
    return true;
}

void TWaitingScreen::Close()
{
    // The texture goes first, because destroying a renderer frees its textures too.
    if (mpText)
        SDL_DestroyTexture(mpText);
    if (mpRenderer)
        SDL_DestroyRenderer(mpRenderer);
    if (mpWindow)
        SDL_DestroyWindow(mpWindow);
    // Nulling lets the destructor run Close again after an explicit call, and makes a later Show
    // return false.
    mpText = nullptr;
    mpRenderer = nullptr;
    mpWindow = nullptr;
}
