// The sprite-atlas description reader on any bytes: every frame kept stays within its bounds and
// the atlas's pixel budget, and the image it names is a plain name.
#include "AssetFiles.h"
#include "FuzzCheck.h"
#include "SpriteAtlasData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using AssetFiles::Within;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    SpriteAtlasData::Description atlas;
    std::string why;
    if (SpriteAtlasData::ReadDescription(text.data(), atlas, why) != SpriteAtlasData::ReadResult::Read)
        return 0;

    FUZZ_CHECK(atlas.imageFile.empty() || AssetFiles::IsPlainName(atlas.imageFile));
    int64_t pixels = 0;
    for (const SpriteFrame& frame : atlas.frames)
    {
        FUZZ_CHECK(Within(frame.width, 0, AssetFiles::MaxPictureSide));
        FUZZ_CHECK(Within(frame.height, 0, AssetFiles::MaxPictureSide));
        FUZZ_CHECK(Within(frame.original_width, 0, AssetFiles::MaxPictureSide));
        FUZZ_CHECK(Within(frame.original_height, 0, AssetFiles::MaxPictureSide));
        FUZZ_CHECK(Within(frame.x, 0, AssetFiles::MaxAtlasCoordinate));
        FUZZ_CHECK(Within(frame.y, 0, AssetFiles::MaxAtlasCoordinate));
        pixels += int64_t{frame.width} * frame.height;
    }
    FUZZ_CHECK(pixels <= AssetFiles::MaxAtlasPixels);
    return 0;
}
