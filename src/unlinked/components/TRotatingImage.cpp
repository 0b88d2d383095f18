/*
 * Keeps a list of textures, points the base component's texture at the chosen one and lets a timed
 * task change its position, angle and modulation. LoadImage and DisplayImage work on the list in
 * use, which may belong to someone else, while the destructor frees only the component's own list.
 * Until DisplayImage has chosen a picture that loaded, the task runs without effect.
 */
#include "TRotatingImage.h"

#include "MyUtilsImages.h"
#include "TApplication.h"

#include <cstdio>

namespace
{
const Uint32 kUpdateInterval = 10;
const int kAreaWidth = 1280;
const int kAreaHeight = 720;
} // namespace

TRotatingImage::TRotatingImage(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name)
    : TGuiComponent(renderer, x, y, w, h, name), pImages(&Images)
{
    mDestRect = SDL_Rect{0, 0, 0, 0};
    mAngle = 0.0;
    if (kivra_sdl2::pApp)
        mUpdateTask = kivra_sdl2::pApp->AddTimedTask(
            new kivra_sdl2::TtthMember<TRotatingImage, int>(this, &TRotatingImage::UpdateImage, kUpdateInterval,
                                                            kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                            "TRotatingImage::UpdateImage"),
            kivra_sdl2::TASK_NORMAL);
}

TRotatingImage::~TRotatingImage()
{
    // The task calls UpdateImage on this object, so it is removed before the textures it modulates
    // are destroyed.
    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->RemoveTimedTask(mUpdateTask, true);
    for (SDL_Texture* texture : Images)
        if (texture)
            SDL_DestroyTexture(texture);
}

void TRotatingImage::LoadImage(const std::string& path)
{
    if (!GetRenderer())
    {
        std::printf("Component %s: The renderer was not yes set!!!\n", mName.c_str());
        return;
    }
    if (path.empty())
    {
        std::printf("The image name is empy\n");
        return;
    }
    // With a list given through setImages the new texture lands in that list, and the destructor
    // here does not free it.
    pImages->push_back(MyUtils::LoadTexture(GetRenderer(), path));
}

void TRotatingImage::DisplayImage(int n)
{
    const int count = static_cast<int>(pImages->size());
    if (n > count || n == current_image_index)
        return;
    // Stored even for an index that shows nothing, so asking for the same index again returns
    // early above.
    current_image_index = n;
    SDL_Texture* picture = n >= 0 && n < count ? (*pImages)[static_cast<size_t>(n)] : nullptr;
    mpTargetTexture = picture;
    if (!picture)
        return;
    int w = 0, h = 0;
    SDL_QueryTexture(picture, nullptr, nullptr, &w, &h);
    mSrcRect = SDL_Rect{0, 0, w, h};
    // A 300 x 180 picture is placed at (490, 270) and drawn 100 x 60.
    mDestRect = SDL_Rect{kAreaWidth / 2 - w / 2, kAreaHeight / 2 - h / 2, w / 3, h / 3};
}

int TRotatingImage::UpdateImage()
{
    if (!mpTargetTexture)
        return 0;
    // The screen position itself, not the relative one: with a parent the base drawing places the
    // picture and it stays where it is.
    mDestRect.x = (mDestRect.x + 1) % kAreaWidth;
    mDestRect.y = (mDestRect.y + 1) % kAreaHeight;
    // Runs from 0 to 359 and then starts again at 0.
    mAngle = (static_cast<int>(mAngle) + 1) % 360;
    // The tint values are Uint8 and wrap from 255 to 0, so each repeats after 256 steps, about
    // 2.56 seconds.
    ++R;
    ++B;
    ++alpha;
    SDL_SetTextureColorMod(mpTargetTexture, R, G, B);
    SDL_SetTextureAlphaMod(mpTargetTexture, alpha);
    return 0;
}
