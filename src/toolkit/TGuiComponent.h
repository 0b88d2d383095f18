#pragma once
// The base of every on-screen element: a rectangle on the back buffer with an optional texture, an
// alpha, an angle, a visibility flag, a fade, a slide destination and an ordered list of children
// that it owns.
//
// Children are positioned relative to their parent and drawn with the parent's alpha multiplied
// into theirs. The list order is the drawing order: the first child is drawn first (furthest back).
// No lock of its own: the GUI module calls draw and drawLogic on the draw thread and mainLogic on the
// main thread, each while it holds the application's draw lock.
//
// Drawing rules. Only the draw thread makes SDL calls (load, draw, drawLogic and the textures they
// make); mainLogic changes what the next frame shows, never a texture or the renderer. Debug and
// test builds end the program when a recorded SDL call comes from another thread while the draw
// thread runs. The render calls of a frame do not reach SDL at once: the linker's --wrap list
// (kivra_recorded_sdl_calls in src/CMakeLists.txt) sends them to the frame recorder
// (src/framework/drawing/TFrameRecorder.h), which keeps the frame's copies and clears, compares them
// with the previous frame's and replays them only where the picture changed. An SDL call that draws,
// changes render state or changes a texture's pixels and is not in that list runs at once, under
// the calls the recorder holds back, and draws out of order: a component that needs a new one adds
// it to the list with its wrapper in src/framework/drawing/TFrameRecorderCalls.cpp (a test compares
// the calls in src/ with the list). To draw into a texture of its own, a component sets it as the
// target with a TRenderTargetGuard, which gives the renderer its target back at the end of the scope.

#include "TAnimation.h"

#include <SDL.h>

#include <cstdint>
#include <list>
#include <string>

class TGuiComponent
{
public:
    // The renderer argument is not kept: every component draws with the GUI module's renderer.
    TGuiComponent(SDL_Renderer* pRenderer, int x, int y, int w, int h, std::string name);
    TGuiComponent(const TGuiComponent&) = delete;
    TGuiComponent& operator=(const TGuiComponent&) = delete;
    // Deletes every child, in list order.
    virtual ~TGuiComponent();

    // Called when the component is added to a parent; non-zero is a load error.
    virtual int load();
    // The texture, then the visible children.
    virtual void draw();
    // One fade step, then drawLogic of each visible child.
    virtual void drawLogic();
    // mainLogic of every child, visible or not.
    virtual void mainLogic();
    // With a parent, setX/setY also make the value the position relative to it.
    virtual void setX(int x);
    virtual void setY(int y);
    virtual void setWidth(int w);
    virtual void setHeight(int h);
    // Degrees, clockwise, about the centre of the destination rectangle.
    virtual void setAngle(double angle);
    // 0 transparent to 255 opaque; not range-checked.
    virtual void setAlpha(int alpha);
    virtual int16_t getX() const;
    virtual int16_t getY() const;
    virtual int16_t getWidth() const;
    virtual int16_t getHeight() const;
    virtual double getAngle() const;
    virtual SDL_Rect getSrcRect();
    virtual void setSrcRect(SDL_Rect rect);
    virtual SDL_Rect getDestRect();
    // Through setX, setY, setWidth and setHeight, in that order.
    virtual void setDestRect(SDL_Rect rect);
    // The slide destination; each axis slides toward larger values when the destination lies beyond
    // the current position.
    virtual void setDestPos(int x, int y);
    virtual void onShow();
    virtual void onHide();
    virtual void OnFadeOutStart();
    virtual void OnFadeOutEnd();
    virtual void OnFadeInStart();
    virtual void OnFadeInEnd();

    int alpha() const { return mAlpha; }
    bool isVisible() const { return mVisible; }
    std::string getName() { return mName; }

    // onShow/onHide run only on a change, before the flag changes.
    void Show();
    void Hide();
    // Sets the flag without the hooks.
    void _setVisible(bool visible) { mVisible = visible; }

    // Fades over 500 ms; a fade the other way that is under way continues from the current opacity.
    void fadeIn();
    void fadeOut();

    // Blend-mode numbers: 0 none, 1 blend, 2 add, 3 mod (-1 reported for any other SDL mode).
    void setBlendMode(int mode);
    int getBlendMode();

    // One 5-pixel step per axis toward the slide destination, or back toward the home position.
    void moveToDestPos();
    void moveFromDestPos();

    // The renderer of the application's GUI module.
    static SDL_Renderer* GetRenderer();
    SDL_Texture* GetTargetTexture() { return mpTargetTexture; }
    // The component never destroys its texture; the caller keeps owning the one it replaces.
    void SetTargetTexture(SDL_Texture* texture) { mpTargetTexture = texture; }

    TGuiComponent* getParent() { return mpParent; }
    void setParent(TGuiComponent* parent) { mpParent = parent; }

    // Takes ownership and loads the child; null for null or a name a sibling already has (the caller
    // then keeps the child).
    TGuiComponent* AddComponent(TGuiComponent* child);
    // Takes a direct child out of the list, deleting it when asked; a child that is kept has no
    // parent afterwards. False when it is not a direct child.
    bool RemoveComponent(TGuiComponent* child, bool deleteInstance);
    bool RemoveComponent(std::string name, bool deleteInstance);
    // The first direct child of that name; null for an empty name or none.
    TGuiComponent* FindComponentByName(std::string name);
    bool FindComponent(TGuiComponent* child);
    // Moves a direct child to the end (drawn last, on top) or the start (drawn first, behind).
    bool BringComponentToFront(TGuiComponent* child);
    bool SendComponentToBack(TGuiComponent* child);

    void mainLogicChildren();
    void drawLogicChildren();

    bool mFadingOut = false;
    bool mFadingIn = false;
    int32_t mOrigPosX;
    int32_t mOrigPosY;

protected:
    void drawChildren();
    // Starts the fade animation forward or reversed.
    void StartFade(bool reverse);

    TGuiComponent* mpParent = nullptr;
    std::list<TGuiComponent*> GuiComponentList;
    TAnimation mFadeAnimation;
    SDL_Texture* mpTargetTexture = nullptr;
    int32_t mTargetTextureBlendMode = 1;
    SDL_Rect mSrcRect;
    SDL_Rect mDestRect;
    double mAngle = 0.0;
    bool mVisible = true;
    int32_t mAlpha = 255;
    int32_t mDestPosX;
    int32_t mDestPosY;
    bool mIncreaseX = false;
    bool mIncreaseY = false;
    std::string mName;
};
