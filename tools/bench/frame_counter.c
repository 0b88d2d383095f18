/* Counts what a program shows, for scripts/bench: preloaded (LD_PRELOAD) into the program under
 * measurement, it wraps SDL_RenderPresent and glXCopySubBufferMESA (frames drawn: a program shows a
 * frame with one or the other), the texture uploads (video pictures: SDL_UpdateYUVTexture; other
 * pictures: SDL_UpdateTexture) and turned copies (SDL_RenderCopyEx: a frame that shows a texture at
 * another angle than the last frame that turned it shows one step of a turning animation), and
 * keeps the counts, and the
 * milliseconds from the library's load to the first of each, in the file named by
 * KIVRA_FRAME_COUNTS. The file is rewritten in place after every counted call, so a reader can
 * sample it at any time. Without that variable the calls are only passed on. */
#define _GNU_SOURCE
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

enum { MAX_VIDEO_TEXTURES = 16, MAX_TURNED_TEXTURES = 16 };

static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static int gFd = -1;
static double gLoadedMs;
static unsigned long long gPresents, gYuvUploads, gOtherUploads;
static double gFirstPresentMs = -1, gFirstYuvMs = -1;
/* Uploads per video texture: the busiest one is the picture the viewer sees. */
static const void* gVideoTextures[MAX_VIDEO_TEXTURES];
static unsigned long long gVideoUploads[MAX_VIDEO_TEXTURES];
/* The last angle each texture was drawn at; whether one was drawn at a new angle since the last frame. */
static const void* gTurnedTextures[MAX_TURNED_TEXTURES];
static double gTurnedAngles[MAX_TURNED_TEXTURES];
static int gTurnedInFrame;
static unsigned long long gTurnedFrames;

static double NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

__attribute__((constructor)) static void Open(void)
{
    gLoadedMs = NowMs();
    const char* path = getenv("KIVRA_FRAME_COUNTS");
    if (path && *path)
        gFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

static unsigned long long BusiestVideoTexture(void)
{
    unsigned long long most = 0;
    for (int i = 0; i < MAX_VIDEO_TEXTURES; ++i)
        if (gVideoUploads[i] > most)
            most = gVideoUploads[i];
    return most;
}

/* Fixed-width fields: every rewrite has the same length, so a reader never sees a shorter tail. */
static void Write(void)
{
    if (gFd < 0)
        return;
    char text[512];
    int n = snprintf(text, sizeof text,
                     "presents %20llu\nyuv_uploads %20llu\nbusiest_yuv_uploads %20llu\nother_uploads %20llu\n"
                     "turned_presents %20llu\nfirst_present_ms %12.0f\nfirst_yuv_ms %12.0f\n",
                     gPresents, gYuvUploads, BusiestVideoTexture(), gOtherUploads, gTurnedFrames, gFirstPresentMs,
                     gFirstYuvMs);
    if (n > 0 && pwrite(gFd, text, (size_t)n, 0) < 0)
        gFd = -1;
}

static void* Real(const char* name)
{
    void* function = dlsym(RTLD_NEXT, name);
    if (!function)
    {
        fprintf(stderr, "frame_counter: no %s\n", name);
        abort();
    }
    return function;
}

static void CountPresent(void)
{
    pthread_mutex_lock(&gLock);
    ++gPresents;
    if (gTurnedInFrame)
        ++gTurnedFrames;
    gTurnedInFrame = 0;
    if (gFirstPresentMs < 0)
        gFirstPresentMs = NowMs() - gLoadedMs;
    Write();
    pthread_mutex_unlock(&gLock);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static void (*real)(SDL_Renderer*);
    if (!real)
        real = (void (*)(SDL_Renderer*))Real("SDL_RenderPresent");
    real(renderer);
    CountPresent();
}

/* Only a program linked with libGL calls this one here (as the billboard does). */
typedef struct _XDisplay Display;
void glXCopySubBufferMESA(Display* display, unsigned long drawable, int x, int y, int width, int height)
{
    typedef void (*Function)(Display*, unsigned long, int, int, int, int);
    static Function real;
    if (!real)
        real = (Function)Real("glXCopySubBufferMESA");
    real(display, drawable, x, y, width, height);
    CountPresent();
}

int SDL_UpdateYUVTexture(SDL_Texture* texture, const SDL_Rect* rect, const Uint8* y, int yPitch, const Uint8* u,
                         int uPitch, const Uint8* v, int vPitch)
{
    typedef int (*Function)(SDL_Texture*, const SDL_Rect*, const Uint8*, int, const Uint8*, int, const Uint8*, int);
    static Function real;
    if (!real)
        real = (Function)Real("SDL_UpdateYUVTexture");
    const int result = real(texture, rect, y, yPitch, u, uPitch, v, vPitch);
    pthread_mutex_lock(&gLock);
    ++gYuvUploads;
    for (int i = 0; i < MAX_VIDEO_TEXTURES; ++i)
    {
        if (gVideoTextures[i] == texture || !gVideoTextures[i])
        {
            gVideoTextures[i] = texture;
            ++gVideoUploads[i];
            break;
        }
    }
    if (gFirstYuvMs < 0)
        gFirstYuvMs = NowMs() - gLoadedMs;
    Write();
    pthread_mutex_unlock(&gLock);
    return result;
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    typedef int (*Function)(SDL_Texture*, const SDL_Rect*, const void*, int);
    static Function real;
    if (!real)
        real = (Function)Real("SDL_UpdateTexture");
    const int result = real(texture, rect, pixels, pitch);
    pthread_mutex_lock(&gLock);
    ++gOtherUploads;
    Write();
    pthread_mutex_unlock(&gLock);
    return result;
}

int SDL_RenderCopyEx(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                     const SDL_Rect* destination, double angle, const SDL_Point* center, SDL_RendererFlip flip)
{
    typedef int (*Function)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*, double,
                            const SDL_Point*, SDL_RendererFlip);
    static Function real;
    if (!real)
        real = (Function)Real("SDL_RenderCopyEx");
    const int result = real(renderer, texture, source, destination, angle, center, flip);
    if (fmod(angle, 360.0) == 0.0)
        return result;
    pthread_mutex_lock(&gLock);
    for (int i = 0; i < MAX_TURNED_TEXTURES; ++i)
    {
        if (gTurnedTextures[i] == texture || !gTurnedTextures[i])
        {
            if (!gTurnedTextures[i] || gTurnedAngles[i] != angle)
                gTurnedInFrame = 1;
            gTurnedTextures[i] = texture;
            gTurnedAngles[i] = angle;
            break;
        }
    }
    pthread_mutex_unlock(&gLock);
    return result;
}
