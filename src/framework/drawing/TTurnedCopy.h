#pragma once
// Draws a texture turned about the middle of its destination, blended, with the same pixels as
// SDL_RenderCopyEx draws it, but from an upright picture of the turned copy that is copied one to one.
//
// llvmpipe draws a turned copy in its general way, at about 10 to 12 ns a pixel; an upright one-to-one
// copy it draws on its fast "linear" way (see TDrawBatches), at 1.4 to 3.7. A texture that is drawn at
// one turn for many frames (a label around a disc) is turned once, by the renderer itself: copied
// turned, without blending, into a transparent picture. The picture then holds, in each pixel the
// turned copy covers, exactly the sample the turned copy blends there, and is transparent elsewhere;
// copied blended and one to one (each pixel's centre on a texel's centre), it blends those samples
// with the texture's modulation where the turned copy would, and leaves every other pixel as it was.
//
// The renderer rounds where a turned copy's corners lie and which points it samples in ways that
// depend on the target's size and on the place (the same copy moved by whole pixels, or drawn into a
// smaller target, differs in a pixel at an edge or a sample here and there). So the copy is turned
// into a scratch texture of the target's size, at its own place, and the part it can cover is kept
// as the picture. One scratch serves all copies turned one after the other (the labels of a screen
// get their new texts together); it goes at the next copy drawn from a picture already made.
//
// The picture is turned again when the texture, the turn, the destination, the target's size or the
// renderer changes, or when its owner says the texture's pixels changed. Only into a texture target
// drawn without viewport or scale (the screen's back buffer); elsewhere the caller draws the turned
// copy itself. Draw thread only.

#include <SDL.h>

namespace kivra_sdl2
{

class TTurnedCopy
{
public:
    TTurnedCopy() = default;
    ~TTurnedCopy();
    TTurnedCopy(const TTurnedCopy&) = delete;
    TTurnedCopy& operator=(const TTurnedCopy&) = delete;

    // Draws the whole `texture` over `destination` turned by `degrees` clockwise about its middle, as
    // SDL_RenderCopyEx(renderer, texture, nullptr, &destination, degrees, nullptr, SDL_FLIP_NONE) draws
    // it, with the texture's colour and alpha modulation. False, with nothing drawn, when the texture
    // does not blend (its copy is not made of its samples alone), the target is not a texture drawn one
    // to one, or the picture cannot be made: the caller then draws the turned copy itself.
    bool Draw(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& destination, double degrees);
    // The texture's pixels changed (or it was destroyed): the next Draw turns it again.
    void Forget() { mTurned = false; }
    // Gives the picture back, and the scratch when it is still there (its owner goes, or the renderer).
    void Release();

private:
    // What a picture shows: the texture turned over the destination of a target of that size.
    struct Shown
    {
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;
        double degrees = 0.0;
        SDL_Rect destination{0, 0, 0, 0};
        int targetW = 0, targetH = 0;
        bool operator==(const Shown& other) const;
    };

    // The picture of what is to be shown made (again, in the same texture when its size allows).
    bool Turn(SDL_Renderer* renderer, const Shown& shown);
    bool MakePicture(SDL_Renderer* renderer, int w, int h);
    void DropPicture();
    bool DrawPicture(SDL_Renderer* renderer, const Shown& shown, const SDL_Rect& place);

    SDL_Texture* mPicture = nullptr;
    SDL_Renderer* mPictureRenderer = nullptr;
    bool mTurned = false;
    Shown mShown;
    // The picture's place on the target (empty: no pixel of the turned copy lies on it).
    SDL_Rect mPlace{0, 0, 0, 0};
};

} // namespace kivra_sdl2
