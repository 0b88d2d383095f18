/* Counts what a program shows, for scripts/bench: preloaded (LD_PRELOAD) into the program under
 * measurement, it wraps SDL_RenderPresent and glXCopySubBufferMESA (frames drawn: a program shows a
 * frame with one or the other), the texture uploads (video pictures: SDL_UpdateYUVTexture, and
 * SDL_UpdateTexture into a streaming texture, which only video players make; other pictures: the
 * other SDL_UpdateTexture calls) and turned copies (SDL_RenderCopyEx: a frame that shows a texture at
 * another angle than the last frame that turned it shows one step of a turning animation; so does a
 * frame after a texture was written through SDL_UnlockTexture, which the program does only for a
 * picture it turns on the processor), and
 * keeps the counts, and the
 * milliseconds from the library's load to the first of each, in the file named by
 * KIVRA_FRAME_COUNTS. The file is rewritten in place at every frame shown, and after an upload when
 * it was last written more than a tenth of a second before (a program that uploads without showing
 * frames), so a reader can sample it at any time; not at every upload: a program that uploads a
 * picture in many small parts would pay a system call for each, and be measured dearer than it is.
 * Without that variable the calls are only passed on.
 *
 * With KIVRA_WATCH_RECT ("x,y,w,h": window pixels, counted from the window's bottom-left corner as
 * GL counts them) and KIVRA_WATCH_LOG (a file), it also watches one place of the screen: before each
 * frame is shown it reads that place's pixels back from the window's back buffer, and after the frame
 * is shown it writes a line "<ms> <fingerprint>" (monotonic clock, fingerprint of the pixels in hex). */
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
static unsigned long long gPresents, gVideoUploadCount, gOtherUploads;
static double gFirstPresentMs = -1, gFirstVideoMs = -1;
/* When the counts were last written. */
static double gWrittenMs = -1e9;
enum { UPLOAD_WRITE_MS = 100 };
/* Uploads per video texture: the busiest one is the picture the viewer sees. */
static const void* gVideoTextures[MAX_VIDEO_TEXTURES];
static unsigned long long gVideoUploads[MAX_VIDEO_TEXTURES];
/* The last angle each texture was drawn at; whether one was drawn at a new angle since the last frame. */
static const void* gTurnedTextures[MAX_TURNED_TEXTURES];
static double gTurnedAngles[MAX_TURNED_TEXTURES];
static int gTurnedInFrame;
static unsigned long long gTurnedFrames;
/* The watched place, its log, and the fingerprint of the frame about to be shown. */
static int gWatchRect[4];
static int gWatchFd = -1;
static unsigned char* gWatchPixels;
static uint64_t gWatchPicture;

static double NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

static void OpenWatch(void)
{
    const char* rect = getenv("KIVRA_WATCH_RECT");
    const char* path = getenv("KIVRA_WATCH_LOG");
    int* r = gWatchRect;
    if (!rect || !path || !*path || sscanf(rect, "%d,%d,%d,%d", &r[0], &r[1], &r[2], &r[3]) != 4 || r[0] < 0 ||
        r[1] < 0 || r[2] <= 0 || r[3] <= 0 || r[2] > 4096 || r[3] > 4096)
        return;
    gWatchPixels = malloc((size_t)r[2] * (size_t)r[3] * 4);
    if (gWatchPixels)
        gWatchFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
}

__attribute__((constructor)) static void Open(void)
{
    gLoadedMs = NowMs();
    const char* path = getenv("KIVRA_FRAME_COUNTS");
    if (path && *path)
        gFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    OpenWatch();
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
                     "presents %20llu\nvideo_uploads %20llu\nbusiest_video_uploads %20llu\nother_uploads %20llu\n"
                     "turned_presents %20llu\nfirst_present_ms %12.0f\nfirst_video_ms %12.0f\n",
                     gPresents, gVideoUploadCount, BusiestVideoTexture(), gOtherUploads, gTurnedFrames, gFirstPresentMs,
                     gFirstVideoMs);
    if (n > 0 && pwrite(gFd, text, (size_t)n, 0) < 0)
        gFd = -1;
    gWrittenMs = NowMs();
}

/* After an upload: the counts are written at the next frame shown, or now when none came for a while. */
static void WriteSoon(void)
{
    if (gFd >= 0 && NowMs() - gWrittenMs >= UPLOAD_WRITE_MS)
        Write();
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

/* The GL calls the watch makes, looked up through SDL in the GL library the program uses. */
typedef unsigned int GLenum;
typedef int GLint;
typedef unsigned int GLuint;
enum
{
    kGlReadFramebuffer = 0x8CA8,
    kGlReadFramebufferBinding = 0x8CAA,
    kGlReadBuffer = 0x0C02,
    kGlBack = 0x0405,
    kGlPackAlignment = 0x0D05,
    kGlPackRowLength = 0x0D02,
    kGlPixelPackBuffer = 0x88EB,
    kGlPixelPackBufferBinding = 0x88ED,
    kGlRgba = 0x1908,
    kGlUnsignedByte = 0x1401
};
struct WatchGl
{
    void (*getIntegerv)(GLenum, GLint*);
    void (*bindFramebuffer)(GLenum, GLuint);
    void (*bindBuffer)(GLenum, GLuint);
    void (*readBuffer)(GLenum);
    void (*pixelStorei)(GLenum, GLint);
    void (*readPixels)(GLint, GLint, GLint, GLint, GLenum, GLenum, void*);
};

static int LookUpGl(struct WatchGl* gl)
{
    typedef void* (*Lookup)(const char*);
    Lookup lookup = (Lookup)dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress");
    if (!lookup)
        return 0;
    gl->getIntegerv = (void (*)(GLenum, GLint*))lookup("glGetIntegerv");
    gl->bindFramebuffer = (void (*)(GLenum, GLuint))lookup("glBindFramebuffer");
    gl->bindBuffer = (void (*)(GLenum, GLuint))lookup("glBindBuffer");
    gl->readBuffer = (void (*)(GLenum))lookup("glReadBuffer");
    gl->pixelStorei = (void (*)(GLenum, GLint))lookup("glPixelStorei");
    gl->readPixels = (void (*)(GLint, GLint, GLint, GLint, GLenum, GLenum, void*))lookup("glReadPixels");
    return gl->getIntegerv && gl->bindFramebuffer && gl->bindBuffer && gl->readBuffer && gl->pixelStorei &&
           gl->readPixels;
}

/* FNV-1a over the bytes. */
static uint64_t Fingerprint(const unsigned char* bytes, size_t n)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

/* Reads the watched place from the window's back buffer (the frame about to be shown), leaving the
 * GL state as the program had it. */
static void ReadWatchedPlace(void)
{
    static struct WatchGl gl;
    static int looked, found;
    if (gWatchFd < 0)
        return;
    if (!looked)
    {
        found = LookUpGl(&gl);
        looked = 1;
    }
    if (!found)
        return;
    GLint framebuffer = 0, readBuffer = 0, alignment = 4, rowLength = 0, packBuffer = 0;
    gl.getIntegerv(kGlReadFramebufferBinding, &framebuffer);
    gl.getIntegerv(kGlReadBuffer, &readBuffer);
    gl.getIntegerv(kGlPackAlignment, &alignment);
    gl.getIntegerv(kGlPackRowLength, &rowLength);
    gl.getIntegerv(kGlPixelPackBufferBinding, &packBuffer);
    gl.bindFramebuffer(kGlReadFramebuffer, 0);
    gl.bindBuffer(kGlPixelPackBuffer, 0);
    gl.readBuffer(kGlBack);
    gl.pixelStorei(kGlPackAlignment, 1);
    gl.pixelStorei(kGlPackRowLength, 0);
    const int* r = gWatchRect;
    gl.readPixels(r[0], r[1], r[2], r[3], kGlRgba, kGlUnsignedByte, gWatchPixels);
    gWatchPicture = Fingerprint(gWatchPixels, (size_t)r[2] * (size_t)r[3] * 4);
    gl.pixelStorei(kGlPackAlignment, alignment);
    gl.pixelStorei(kGlPackRowLength, rowLength);
    gl.readBuffer((GLenum)readBuffer);
    gl.bindBuffer(kGlPixelPackBuffer, (GLuint)packBuffer);
    gl.bindFramebuffer(kGlReadFramebuffer, (GLuint)framebuffer);
}

static void LogWatchedPlace(void)
{
    if (gWatchFd < 0)
        return;
    char line[64];
    int n = snprintf(line, sizeof line, "%.1f %016llx\n", NowMs(), (unsigned long long)gWatchPicture);
    if (n > 0 && write(gWatchFd, line, (size_t)n) < 0)
        gWatchFd = -1;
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
    LogWatchedPlace();
    pthread_mutex_unlock(&gLock);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static void (*real)(SDL_Renderer*);
    if (!real)
        real = (void (*)(SDL_Renderer*))Real("SDL_RenderPresent");
    if (gWatchFd >= 0)
    {
        /* The frame's drawing is still queued in SDL until it is handed to GL. */
        static int (*flush)(SDL_Renderer*);
        if (!flush)
            flush = (int (*)(SDL_Renderer*))Real("SDL_RenderFlush");
        flush(renderer);
        ReadWatchedPlace();
    }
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
    ReadWatchedPlace();
    real(display, drawable, x, y, width, height);
    CountPresent();
}

/* Under gLock. */
static void CountVideoUpload(SDL_Texture* texture)
{
    ++gVideoUploadCount;
    for (int i = 0; i < MAX_VIDEO_TEXTURES; ++i)
    {
        if (gVideoTextures[i] == texture || !gVideoTextures[i])
        {
            gVideoTextures[i] = texture;
            ++gVideoUploads[i];
            break;
        }
    }
    if (gFirstVideoMs < 0)
        gFirstVideoMs = NowMs() - gLoadedMs;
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
    CountVideoUpload(texture);
    WriteSoon();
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
    int access = SDL_TEXTUREACCESS_STATIC;
    const int streaming = SDL_QueryTexture(texture, NULL, &access, NULL, NULL) == 0 &&
                          access == SDL_TEXTUREACCESS_STREAMING;
    pthread_mutex_lock(&gLock);
    if (streaming)
        CountVideoUpload(texture);
    else
        ++gOtherUploads;
    WriteSoon();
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

void SDL_UnlockTexture(SDL_Texture* texture)
{
    typedef void (*Function)(SDL_Texture*);
    static Function real;
    if (!real)
        real = (Function)Real("SDL_UnlockTexture");
    real(texture);
    pthread_mutex_lock(&gLock);
    gTurnedInFrame = 1;
    pthread_mutex_unlock(&gLock);
}
