/*
 * Hands out shared images by name and destroys each one when its last reference is given back.
 * GetImage asks the cache, whose CreateNew goes through load to the installed loader, so
 * setImageLoader has to come before the first request. A new image starts at count 0 and gets its
 * first reference in GetImage; decRef ends its life and keeps the cache free of deleted images.
 */
#include "GcnImage.h"

#include "GcnException.h"
#include "MyUtilsImages.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <list>

namespace gcn
{

Image::StaticImageLoader Image::loader;
ImageLoader* Image::mImageLoader = nullptr;

namespace
{
// The count of an image that is being destroyed.
const int kDestroying = INT_MIN;
} // namespace

Image::Image() : ReferenceCount(0) {}

Image* Image::GetImage(const std::string& Name, bool convertToDisplayFormat, int blendMode)
{
    Image* image = loader.Get(Name, convertToDisplayFormat, blendMode);
    incRef(image);
    return image;
}

void Image::DestroyImages()
{
    loader.Destroy();
}

Image* Image::load(const std::string& filename, bool convertToDisplayFormat, int blendMode)
{
    if (!mImageLoader)
        throw Exception("Trying to load an image but no image loader is set.", "load", __FILE__, __LINE__);
    return mImageLoader->load(filename, convertToDisplayFormat, blendMode);
}

void Image::setImageLoader(ImageLoader* imageLoader)
{
    mImageLoader = imageLoader;
}

ImageLoader* Image::getImageLoader()
{
    return mImageLoader;
}

int Image::incRef(Image* image)
{
    if (!image)
        return -1;
    if (image->ReferenceCount >= 0)
        ++image->ReferenceCount;
    return image->ReferenceCount;
}

int Image::decRef(Image* image)
{
    if (!image || image->ReferenceCount == kDestroying)
        return -1;
    // Counts of 1 and 0 both go on to destruction, so an image from load that was never referenced
    // goes at its first decRef.
    if (--image->ReferenceCount > 0)
        return -1;
    // Marked before the delete, so that an incRef or decRef reached from the destructor leaves the
    // count alone and cannot delete twice.
    image->ReferenceCount = kDestroying;
    loader.Remove(image);
    delete image;
    return -1;
}

Image* Image::StaticImageLoader::Get(const std::string& Name, bool convertToDisplayFormat, int blendMode)
{
    // Kept in members because CreateNew is given only the name.
    loadConvertToDisplayFormat = convertToDisplayFormat;
    loadBlendMode = blendMode;
    return GetData(Name);
}

void Image::StaticImageLoader::Remove(Image* image)
{
    mMappedData.remove_if([image](const Element& e) { return e.Data == image; });
}

void Image::StaticImageLoader::Destroy()
{
    // Walks a copy, since decRef can erase entries from mMappedData. With one image under two
    // names and a count of 1, the first decRef removes both entries and the second is skipped.
    const std::list<Element> entries = mMappedData;
    for (const Element& e : entries)
    {
        // An image cached under two names may already be gone with the other name.
        const bool stillCached = std::any_of(mMappedData.begin(), mMappedData.end(),
                                             [&e](const Element& live) { return live.Data == e.Data; });
        if (stillCached)
            decRef(e.Data);
    }
}

Image* Image::StaticImageLoader::CreateNew(const std::string& Name)
{
    try
    {
        return Image::load(MyUtils::ImageDir() + Name, loadConvertToDisplayFormat, loadBlendMode);
    }
    catch (const Exception& e)
    {
        std::printf("IMAGE LOAD ERROR! File %s%s failed to load due to: %s\n", MyUtils::ImageDir().c_str(),
                    Name.c_str(), e.getMessage().c_str());
        return nullptr;
    }
}

} // namespace gcn
