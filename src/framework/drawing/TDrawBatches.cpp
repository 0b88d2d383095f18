#include "TDrawBatches.h"

#include "GlFunctions.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kivra_sdl2
{

namespace
{
// Runs SDL's queued commands; true when the renderer's GL context is then current on this thread
// (running commands makes it current; with none queued, it may be another renderer's).
bool FlushToGl(SDL_Renderer* renderer)
{
    SDL_RenderFlush(renderer);
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    return window && SDL_GL_GetCurrentContext() && SDL_GL_GetCurrentWindow() == window;
}

// GL's framebuffer functions (GL 3.0); null where the driver has none.
struct FramebufferFunctions
{
    PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC remove = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC status = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC attachment = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit = nullptr;

    bool Complete() const { return gen && remove && bind && attach && status && attachment && blit; }
};

// Looked up once, with a GL context current (GLX gives the same functions to every context).
const FramebufferFunctions& Framebuffers()
{
    static const FramebufferFunctions functions = [] {
        FramebufferFunctions f;
        LookUpGl(&f.gen, "glGenFramebuffers");
        LookUpGl(&f.remove, "glDeleteFramebuffers");
        LookUpGl(&f.bind, "glBindFramebuffer");
        LookUpGl(&f.attach, "glFramebufferTexture2D");
        LookUpGl(&f.status, "glCheckFramebufferStatus");
        LookUpGl(&f.attachment, "glGetFramebufferAttachmentParameteriv");
        LookUpGl(&f.blit, "glBlitFramebuffer");
        return f;
    }();
    return functions;
}

// The GL name of a packed-pixel texture of SDL's GL renderer (0: not a plain 2D texture), and how much
// of GL's 0..1 across and down SDL's pixels of it take. Binding it makes the renderer's context
// current; SDL forgets its own binding and binds again when it draws.
GLuint GlTextureOf(SDL_Texture* texture, float* across = nullptr, float* down = nullptr)
{
    if (SDL_GL_BindTexture(texture, across, down) != 0)
        return 0;
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    SDL_GL_UnbindTexture(texture);
    return static_cast<GLuint>(name);
}

bool IsUntinted(SDL_Texture* texture)
{
    Uint8 r = 0, g = 0, b = 0, a = 0;
    return SDL_GetTextureColorMod(texture, &r, &g, &b) == 0 && r == 255 && g == 255 && b == 255 &&
           SDL_GetTextureAlphaMod(texture, &a) == 0 && a == 255;
}

bool IsUntouchedCopy(SDL_Texture* texture)
{
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    return SDL_GetTextureBlendMode(texture, &blend) == 0 && blend == SDL_BLENDMODE_NONE &&
           SDL_GetTextureScaleMode(texture, &scale) == 0 && scale == SDL_ScaleModeNearest && IsUntinted(texture);
}

// The format and size of the renderer's target: the texture `into`, or the window when null.
bool TargetShape(SDL_Renderer* renderer, SDL_Texture* into, Uint32* format, int* w, int* h)
{
    if (into)
        return SDL_QueryTexture(into, format, nullptr, w, h) == 0;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    *format = window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
    return window && SDL_GetRendererOutputSize(renderer, w, h) == 0;
}

// Whether SDL's copy of `source` of `from` to `destination` of the renderer's target `into` (a
// texture, or the window when null) is one to one: places of the same size inside both, the target
// drawn without viewport or scale.
bool IsOneToOne(SDL_Renderer* renderer, SDL_Texture* from, SDL_Texture* into, const SDL_Rect& source,
                const SDL_Rect& destination)
{
    Uint32 intoFormat = 0;
    int fromW = 0, fromH = 0, w = 0, h = 0;
    if (SDL_QueryTexture(from, nullptr, nullptr, &fromW, &fromH) != 0 ||
        !TargetShape(renderer, into, &intoFormat, &w, &h))
        return false;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    float scaleX = 0.0f, scaleY = 0.0f;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    // (SDL stretches what is left of a source rectangle over the edge over the whole destination.)
    const SDL_Rect fromAll{0, 0, fromW, fromH}, intoAll{0, 0, w, h};
    SDL_Rect inside;
    return viewport.x == 0 && viewport.y == 0 && viewport.w == w && viewport.h == h && scaleX == 1.0f &&
           scaleY == 1.0f && source.w > 0 && source.h > 0 && source.w == destination.w &&
           source.h == destination.h && SDL_IntersectRect(&source, &fromAll, &inside) &&
           SDL_RectEquals(&inside, &source) && SDL_IntersectRect(&destination, &intoAll, &inside) &&
           SDL_RectEquals(&inside, &destination);
}

// Whether SDL's copy of `source` of `from` to `destination` (of the same size) of the renderer's
// target `into` (a texture, or the window when null) only moves pixels.
bool CanMove(SDL_Renderer* renderer, SDL_Texture* from, SDL_Texture* into, const SDL_Rect& source,
             const SDL_Rect& destination)
{
    Uint32 fromFormat = 0, intoFormat = 0;
    int w = 0, h = 0;
    return from && from != into && SDL_QueryTexture(from, &fromFormat, nullptr, nullptr, nullptr) == 0 &&
           TargetShape(renderer, into, &intoFormat, &w, &h) && fromFormat == intoFormat &&
           !SDL_ISPIXELFORMAT_FOURCC(fromFormat) && IsUntouchedCopy(from) &&
           IsOneToOne(renderer, from, into, source, destination);
}

// Whether SDL's GL renderer draws a texture of the format as RGBA words with alpha: the formats it keeps
// as they are, and the ones it keeps as one of those (SDL draws the stand-in).
bool IsRgbaWords(Uint32 format)
{
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888 ||
           format == SDL_PIXELFORMAT_RGBA8888 || format == SDL_PIXELFORMAT_BGRA8888;
}

// Whether SDL's copy of `source` of `from` to `destination` of the renderer's target texture `into`
// draws `from`'s pixels as they are, blended or not (`blend`), one to one. (SDL draws textures of
// RGBA words with a shader that multiplies them by the colour, white here; one to one, smoothing
// changes nothing.)
bool IsUntintedCopy(SDL_Renderer* renderer, SDL_Texture* from, SDL_Texture* into, const SDL_Rect& source,
                    const SDL_Rect& destination, bool* blend)
{
    Uint32 fromFormat = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (!from || !into || from == into || SDL_QueryTexture(from, &fromFormat, nullptr, nullptr, nullptr) != 0 ||
        !IsRgbaWords(fromFormat) ||
        SDL_GetTextureBlendMode(from, &mode) != 0 || (mode != SDL_BLENDMODE_NONE && mode != SDL_BLENDMODE_BLEND))
        return false;
    *blend = mode == SDL_BLENDMODE_BLEND;
    return IsUntinted(from) && IsOneToOne(renderer, from, into, source, destination);
}

// Whether GL draws into `into` (SDL's framebuffer for it, with the texture `target` attached; the
// window's, 0, when null).
bool DrawsInto(SDL_Texture* into, GLuint target)
{
    GLint drawBinding = 0, drawn = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    if ((drawBinding == 0) != (into == nullptr))
        return false;
    if (into)
        Framebuffers().attachment(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                  &drawn);
    return !into || static_cast<GLuint>(drawn) == target;
}
} // namespace

bool TDrawBatches::OnLlvmpipe(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0)
        return false;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name && std::strstr(name, "llvmpipe");
}

bool TDrawBatches::IsPlainCopy(SDL_Texture* texture, double angle, SDL_RendererFlip flip)
{
    Uint32 format = 0;
    if (!texture || SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0)
        return false;
    return std::fmod(angle, 360.0) == 0.0 && flip == SDL_FLIP_NONE && !SDL_ISPIXELFORMAT_FOURCC(format);
}

bool TDrawBatches::Batches(SDL_Renderer* renderer)
{
    if (renderer != mRenderer)
    {
        mRenderer = renderer;
        mKnown = false;
        mSoftware = false;
        mKind = Kind::NONE;
    }
    if (!mKnown)
    {
        SDL_RendererInfo info;
        if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0)
        {
            mKnown = true;
            return false;
        }
        if (!FlushToGl(renderer))
            return false; // asked again once the context is known to be this renderer's
        mSoftware = OnLlvmpipe(renderer);
        mKnown = true;
    }
    return mSoftware;
}

void TDrawBatches::BeforeCopy(SDL_Renderer* renderer, bool plain)
{
    if (!Batches(renderer))
        return;
    const Kind kind = plain ? Kind::PLAIN : Kind::OTHER;
    if (mKind != Kind::NONE && mKind != kind)
        Submit(renderer);
    mKind = kind;
}

void TDrawBatches::Submit(SDL_Renderer* renderer)
{
    mKind = Kind::NONE;
    if (Batches(renderer) && FlushToGl(renderer))
        glFlush();
}

bool TDrawBatches::CopyInPlace(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& area)
{
    return Move(renderer, from, area, area);
}

bool TDrawBatches::Move(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source, const SDL_Rect& destination)
{
    SDL_Texture* into = SDL_GetRenderTarget(renderer);
    if (!Batches(renderer) || !CanMove(renderer, from, into, source, destination) || !Framebuffers().Complete())
        return false;
    SDL_RenderFlush(renderer);
    const GLuint fromName = GlTextureOf(from), target = into ? GlTextureOf(into) : 0;
    if (fromName == 0 || (into && target == 0) || SDL_GL_GetCurrentWindow() != SDL_RenderGetWindow(renderer))
        return false;
    const FramebufferFunctions& gl = Framebuffers();
    // SDL draws into a texture through a framebuffer of its own, bound for drawing and reading, and
    // into the window through the window's (0).
    if (!DrawsInto(into, target))
        return false;
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    // (An error left by earlier calls is not this copy's.)
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint framebuffer = 0;
    gl.gen(1, &framebuffer);
    gl.bind(GL_READ_FRAMEBUFFER, framebuffer);
    gl.attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fromName, 0);
    bool copied = false;
    if (gl.status(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // The blit heeds the scissor test, which is SDL's to set: it is put back as it was.
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        // SDL keeps a texture's top row first, in GL's row 0, so rows need no turning between
        // textures; the window's row 0 is its bottom row. (Turned here, the rows meet the way the
        // window's buffer lies in memory, top row first: the driver copies them as they are.)
        const GLint x0 = source.x, y0 = source.y, x1 = source.x + source.w, y1 = source.y + source.h;
        const GLint toX0 = destination.x, toX1 = destination.x + destination.w;
        const GLint toY0 = destination.y, toY1 = destination.y + destination.h;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const GLint intoY0 = into ? toY0 : h - toY0, intoY1 = into ? toY1 : h - toY1;
        gl.blit(x0, y0, x1, y1, toX0, intoY0, toX1, intoY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        copied = glGetError() == GL_NO_ERROR;
    }
    gl.bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    gl.remove(1, &framebuffer);
    if (copied)
        mKind = Kind::NONE; // drawn at once
    return copied;
}

bool TDrawBatches::DrawUntinted(SDL_Renderer* renderer, SDL_Texture* from, const SDL_Rect& source,
                                const SDL_Rect& destination)
{
    SDL_Texture* into = SDL_GetRenderTarget(renderer);
    bool blend = false;
    if (!Batches(renderer) || !IsUntintedCopy(renderer, from, into, source, destination, &blend) ||
        !Framebuffers().Complete())
        return false;
    SDL_RenderFlush(renderer);
    float across = 0.0f, down = 0.0f;
    const GLuint fromName = GlTextureOf(from, &across, &down), target = GlTextureOf(into);
    int fromW = 0, fromH = 0, w = 0, h = 0;
    SDL_QueryTexture(from, nullptr, nullptr, &fromW, &fromH);
    SDL_QueryTexture(into, nullptr, nullptr, &w, &h);
    if (fromName == 0 || target == 0 || SDL_GL_GetCurrentWindow() != SDL_RenderGetWindow(renderer) ||
        !DrawsInto(into, target))
        return false;
    // Inside SDL's clip rectangle only (the copy is one to one: its source is cut as its destination).
    SDL_Rect to = destination, clip;
    SDL_RenderGetClipRect(renderer, &clip);
    if (SDL_RenderIsClipEnabled(renderer) && !SDL_IntersectRect(&destination, &clip, &to))
        return true;
    const SDL_Rect part{source.x + (to.x - destination.x), source.y + (to.y - destination.y), to.w, to.h};
    // The texture's place as SDL works it out for a copy.
    const TTexelDraw::Texels texels{static_cast<float>(part.x) / fromW * across,
                                    static_cast<float>(part.y) / fromH * down,
                                    static_cast<float>(part.x + part.w) / fromW * across,
                                    static_cast<float>(part.y + part.h) / fromH * down};
    return mTexels.Draw(renderer, fromName, texels, to, w, h, blend);
}

void TDrawBatches::Forget(SDL_Renderer* renderer)
{
    mTexels.Forget(renderer);
    if (renderer == mRenderer)
    {
        mRenderer = nullptr;
        mKnown = false;
        mKind = Kind::NONE;
    }
}

} // namespace kivra_sdl2
