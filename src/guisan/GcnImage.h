#pragma once
// The GUI library's image handle: abstract, reference-counted, with a process-wide cache keyed by
// the name relative to the image folder. Images are made by an installed image loader; without one
// every request fails with a printed message and null.
//
// No locks: the cache and the reference counts belong to one thread at a time.

#include "TMappedData.h"

#include <string>

namespace gcn
{

// A colour of the GUI library.
struct Color
{
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
};

class Image;

// Makes images from files.
class ImageLoader
{
public:
    virtual ~ImageLoader() = default;
    virtual Image* load(const std::string& filename, bool convertToDisplayFormat, int blendMode) = 0;
};

class Image
{
public:
    Image();
    virtual ~Image() = default;

    virtual void free() = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual Color getPixel(int x, int y) = 0;
    virtual void putPixel(int x, int y, const Color& color) = 0;
    virtual void convertToDisplayFormat() = 0;
    virtual void setBlendMode(int blendMode) = 0;
    virtual int getBlendMode() = 0;

    // The cached image of Name (relative to the image folder), made on the first request, with one
    // more reference; null when it cannot be made. The options apply only when it is made.
    static Image* GetImage(const std::string& Name, bool convertToDisplayFormat, int blendMode);
    // Gives back one reference of every cached image.
    static void DestroyImages();

    // Loads a file through the installed image loader; throws gcn::Exception without one.
    static Image* load(const std::string& filename, bool convertToDisplayFormat, int blendMode);
    static void setImageLoader(ImageLoader* imageLoader);
    static ImageLoader* getImageLoader();

    // One more reference; -1 for null. An image being destroyed (negative count) is left alone.
    static int incRef(Image* image);
    // One reference less; the last one takes the image out of the cache and deletes it. Always -1.
    static int decRef(Image* image);

protected:
    // The image cache: name relative to the image folder → image.
    class StaticImageLoader : public TMappedData<Image*>
    {
    public:
        // Options for the next creation, then the cached image of Name.
        Image* Get(const std::string& Name, bool convertToDisplayFormat, int blendMode);
        // Removes every entry holding the image.
        void Remove(Image* image);
        // decRef once for every cached image.
        void Destroy();

        bool loadConvertToDisplayFormat = false;
        int loadBlendMode = 0;

    protected:
        Image* CreateNew(const std::string& Name) override;
    };

    static StaticImageLoader loader;
    static ImageLoader* mImageLoader;

    int ReferenceCount;
};

} // namespace gcn
