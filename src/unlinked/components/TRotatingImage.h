#pragma once
// A test picture that keeps moving: it shows one picture of a list and, every 10 ms, moves it one
// pixel down and to the right across a 1280 x 720 area, turns it by one degree and shifts its
// colour tint. Drawn by the base component; only a component without a parent moves.

#include "TGuiComponent.h"
#include "TTimedTaskHandler.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class TRotatingImage : public TGuiComponent
{
public:
    // Registers the movement task with the application (when there is one).
    TRotatingImage(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name);
    // Removes the movement task and destroys the pictures of its own list.
    ~TRotatingImage() override;

    // Appends the picture of the file to the list in use, even when it does not load (an entry that
    // shows nothing); nothing without a renderer or for an empty path.
    void LoadImage(const std::string& path);
    // From now on the list in use is that list (shared, not copied; it stays its owner's).
    void setImages(std::vector<SDL_Texture*>* images) { pImages = images; }
    std::vector<SDL_Texture*>* getImages() { return &Images; }

    // Chooses the picture: an index above the list's size or equal to the current one changes
    // nothing; a valid one is shown a third of its size near the centre of the area; any other
    // shows nothing.
    void DisplayImage(int n);
    int getCurrentImageIndex() const { return current_image_index; }

    // One step of the movement; always 0. A main-thread task: it sets the picture's modulation from
    // there, which may meet a frame being drawn (frames are drawn outside the draw lock). Nothing in
    // the program makes this component; one that does should set the modulation when it draws.
    int UpdateImage();

    SDL_Color GetTint() const { return SDL_Color{R, G, B, alpha}; }

private:
    int current_image_index = -1;
    Uint8 R = 50;
    Uint8 G = 200;
    Uint8 B = 0;
    Uint8 alpha = 0;
    std::vector<SDL_Texture*> Images;
    std::vector<SDL_Texture*>* pImages;
    kivra_sdl2::TTimedTaskRef mUpdateTask;
};
