#pragma once
// A row or a column of roulette numbers in cells, the newest in cell 0. Adding a number shifts the
// others one cell on and drops the last. Each cell shows a picture chosen by the number's colour (red,
// black or green; cell 0 has larger pictures of its own), the number written over it with a bitmap
// font (37 written "00"), and optionally a tag beside it, written as the tag followed by "x". Red and
// black cells can be pushed a few pixels to opposite sides across the bar.
//
// The bar renders all cells into a texture of its own whenever its content changes and copies that
// texture each frame. Built, changed and drawn on the draw thread; there is no lock.

#include "TGuiComponent.h"

#include <SDL.h>

#include <string>
#include <vector>

class TGlyphLabel;

// One cell of a number bar.
struct TButton
{
    // The number as decimal text; "" is an empty cell, which is not drawn.
    std::string text;
    // One of the bar's colour pictures (not owned); null for none.
    SDL_Texture* texture = nullptr;
    // The cell's rectangle inside the bar's texture.
    int x = 0, y = 0, w = 0, h = 0;
    int tag = 0;
    // Pixels across the bar: down in a row, right in a column (negative: up or left).
    int offset = 0;
};

class TNumberBar : public TGuiComponent
{
public:
    // The side of a cell on which its tag stands.
    enum TBarAlignment
    {
        LEFT = 0,
        RIGHT = 1,
        TOP = 2,
        BOTTOM = 3
    };

    // Count cells: cell 0 of FirstBtnW x FirstBtnH followed by FirstGap, the others of
    // NormalBtnW x NormalBtnH, NormalGap apart, each centred across the bar. XMLFilename is the
    // numbers' bitmap font relative to the artwork folder.
    TNumberBar(SDL_Renderer* renderer, int x, int y, int w, int h, int Count, int NormalGap, int FirstGap,
               int NormalBtnW, int NormalBtnH, int FirstBtnW, int FirstBtnH, bool Vertical, std::string XMLFilename,
               std::string ComponentName);
    // Deletes the labels and the bar's texture; the pictures stay their owner's.
    ~TNumberBar() override;

    // Writes a tag beside each cell in the font given (relative to the artwork folder); the bar's
    // texture doubles its width (LEFT, RIGHT) or its height (TOP, BOTTOM) to make room.
    void EnableTagLabel(std::string XMLFilename, TBarAlignment align);
    // The number enters cell 0 with its tag; always 0.
    int AddNumber(int Number, int Tag);
    // 0 none (outside 0 to 37), 1 green (0 and 37), 2 black, 3 red.
    static int GetColorFromNumber(int Number);
    // Empties every cell; the picture on the screen stays until the next rendering.
    void ClearAll();
    // Exchanges the cells' contents end for end; the rectangles stay.
    void ReverseOrder();
    // Renders every non-empty cell into the bar's texture.
    void UpdateGraphics();
    void draw() override;

    // Pictures for the numbers added from now on: cells 1 to n - 1, and the newest cell (L).
    void SetRedImage(SDL_Texture* image) { mRedImage = image; }
    void SetBlackImage(SDL_Texture* image) { mBlackImage = image; }
    void SetGreenImage(SDL_Texture* image) { mGreenImage = image; }
    void SetRedImageL(SDL_Texture* image) { mRedImageL = image; }
    void SetBlackImageL(SDL_Texture* image) { mBlackImageL = image; }
    void SetGreenImageL(SDL_Texture* image) { mGreenImageL = image; }
    void SetRedBlackOffset(int OffsetInPixels) { mOffsetInPix = OffsetInPixels; }
    int NumbersToDraw() const { return mNumbersToDraw; }

    const std::vector<TButton>& Buttons() const { return mButtons; }
    int TargetWidth() const { return mTargetWidth; }
    int TargetHeight() const { return mTargetHeight; }

private:
    // The cell takes the picture and offset of the number's colour from the three pictures given.
    void Colour(TButton& button, SDL_Texture* red, SDL_Texture* black, SDL_Texture* green);
    // Replaces the bar's texture by a new, transparent one of that size.
    void NewTexture(int w, int h);
    void DrawTag(const TButton& button, const SDL_Rect& cell);

    bool mVertical;
    TGlyphLabel* mpLabel = nullptr;
    TGlyphLabel* mpTagLabel = nullptr;
    TBarAlignment mTagAlign = RIGHT;
    std::vector<TButton> mButtons;
    SDL_Texture* mRedImage = nullptr;
    SDL_Texture* mBlackImage = nullptr;
    SDL_Texture* mGreenImage = nullptr;
    SDL_Texture* mRedImageL = nullptr;
    SDL_Texture* mBlackImageL = nullptr;
    SDL_Texture* mGreenImageL = nullptr;
    int mNumbersToDraw;
    int mNormalGapWidth;
    int mFirstGapWidth;
    int mOffsetInPix = 0;
    int mTargetWidth;
    int mTargetHeight;
};
