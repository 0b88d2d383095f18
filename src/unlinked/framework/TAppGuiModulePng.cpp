// PNG files with text metadata for the GUI module, through libpng.
//
// libpng reports errors by a long jump back to the setjmp of the caller. The functions that hold that
// setjmp own nothing with a destructor: the structures, the file and the buffers belong to their
// callers, which free them on every path.

#include "TAppGuiModule.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kivra_sdl2
{

namespace
{
// The most a single chunk (a decompressed text included) may take while a file is read.
constexpr png_alloc_size_t kMaxChunkBytes = 1024 * 1024;
// The most text and unknown chunks kept from one file.
constexpr png_uint_32 kMaxCachedChunks = 1000;

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    std::printf("libpng error: %s\n", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message)
{
    std::printf("libpng warning: %s\n", message);
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct SurfaceFree
{
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct PngWriteStructs
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStructs()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

struct PngReadStructs
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStructs()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Writes the rows of a BGR image (three bytes per pixel, blue first) as RGB; false on a libpng error.
bool WriteBgrImage(png_structp png, png_infop info, std::FILE* file, int width, int height, png_bytepp rows,
                   png_textp metadata, int metadataCount)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    if (metadata && metadataCount > 0)
        png_set_text(png, info, metadata, metadataCount);
    png_write_info(png, info);
    png_set_rows(png, info, rows);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Reads the signature and every chunk before the image data; false on a libpng error.
bool ReadPngHeader(png_structp png, png_infop info, std::FILE* file)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    return true;
}

// Copies a zero-terminated text into a buffer of `capacity` bytes, cut to fit; the length copied.
size_t CopyCut(char* to, size_t capacity, const char* from)
{
    if (capacity == 0)
        return 0;
    const size_t length = from ? strnlen(from, capacity - 1) : 0;
    if (length > 0)
        std::memcpy(to, from, length);
    to[length] = '\0';
    return length;
}
} // namespace

int32_t TAppGuiModule::SavePNG(SDL_Surface* pImage, const std::string& filename, png_text* pPngMetadata,
                               int32_t MetadataCount)
{
    if (!pImage)
        return -7;
    if (filename.empty())
        return -6;

    SurfacePtr bgr(SDL_ConvertSurfaceFormat(pImage, SDL_PIXELFORMAT_BGR24, 0));
    if (!bgr)
    {
        std::printf("SavePNG: cannot convert the image: %s\n", SDL_GetError());
        return -2;
    }
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[static_cast<size_t>(bgr->h)]);
    if (!rows)
    {
        std::printf("OUT OF MEMORY!!!!\n");
        return -2;
    }
    auto* pixels = static_cast<png_bytep>(bgr->pixels);
    for (int y = 0; y < bgr->h; ++y)
        rows[static_cast<size_t>(y)] = pixels + static_cast<size_t>(y) * static_cast<size_t>(bgr->pitch);

    PngWriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (structs.png)
        structs.info = png_create_info_struct(structs.png);
    if (!structs.png || !structs.info)
        return -5;

    FilePtr file(std::fopen(filename.c_str(), "wb"));
    if (!file)
    {
        const int error = errno;
        std::printf("Error opening file: %s.\n", std::strerror(error));
        errno = error;
        std::perror(filename.c_str());
        return -3;
    }

    const bool written = WriteBgrImage(structs.png, structs.info, file.get(), bgr->w, bgr->h, rows.get(),
                                       pPngMetadata, MetadataCount);
    // What is still buffered reaches the disk only now: a failure here loses the end of the file.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written)
        return -4;
    if (!closed)
    {
        std::printf("SavePNG: cannot finish writing %s: %s\n", filename.c_str(), std::strerror(errno));
        return -4;
    }
    return 0;
}

int32_t TAppGuiModule::GetPNGInfo(std::string Filename, png_text* pPngMetadata, int32_t* pMetadataCount,
                                  size_t KeyBufferSize, size_t TextBufferSize)
{
    if (!pPngMetadata || !pMetadataCount)
        return -1;
    FilePtr file(std::fopen(Filename.c_str(), "rb"));
    if (!file)
    {
        std::printf("Can not load %s\n", Filename.c_str());
        return -1;
    }

    PngReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (structs.png)
        structs.info = png_create_info_struct(structs.png);
    if (!structs.png || !structs.info)
        return -5;
    png_set_chunk_malloc_max(structs.png, kMaxChunkBytes);
    png_set_chunk_cache_max(structs.png, kMaxCachedChunks);
    if (!ReadPngHeader(structs.png, structs.info, file.get()))
    {
        std::printf("GetPNGInfo: %s is not a readable PNG file\n", Filename.c_str());
        return -2;
    }

    png_textp texts = nullptr;
    int count = 0;
    png_get_text(structs.png, structs.info, &texts, &count);
    if (count <= 0 || !texts)
        return 0;
    if (*pMetadataCount > count)
        *pMetadataCount = count;
    for (int i = 0; i < *pMetadataCount; ++i)
    {
        const png_text& from = texts[i];
        png_text& to = pPngMetadata[i];
        to.compression = from.compression;
        if (to.key)
            CopyCut(to.key, KeyBufferSize, from.key);
        if (to.text)
            to.text_length = CopyCut(to.text, TextBufferSize, from.text);
        else
            to.text_length = from.text ? std::strlen(from.text) : 0;
    }
    return 0;
}

} // namespace kivra_sdl2
