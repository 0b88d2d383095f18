/*
 * Builds image, bitmap-font, sprite-atlas and video files from small descriptions. The builder
 * functions do no work when called: they copy their arguments into a callable that later receives
 * the full path, writes its files and reports success as a bool. MakeEntry runs such a callable
 * once the parent folder exists. Pictures are drawn on 32-bit RGBA surfaces in memory and go
 * through SaveSurface, while fonts and atlases save their image first and then the XML that refers
 * to it. Failures are printed by Fail and passed up as false.
 */
#include "ArtworkMakers.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace artwork
{

namespace fs = std::filesystem;

// Fixed system paths. Where the bold file is missing, pictures with text are still written but
// without the text, because the drawing helpers return quietly when a font does not open.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string kSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

namespace
{

// Lets a unique_ptr own an SDL surface, so the early returns in the makers free it. unique_ptr
// skips the deleter for null, which is what a failed creation leaves.
struct SurfaceDeleter
{
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct FontDeleter
{
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using Font = std::unique_ptr<TTF_Font, FontDeleter>;

// Returns false in every case, so callers can write "return Fail(...)" or "ok || Fail(...)". The
// text in brackets is SDL's last recorded error, so it bears on the failure only where an SDL call
// failed.
bool Fail(const std::string& what, const std::string& path)
{
    std::fprintf(stderr, "artwork: %s: %s (%s)\n", what.c_str(), path.c_str(), SDL_GetError());
    return false;
}

// Raises a side below 1 to 1, so a description without content still gets a valid surface. The
// result may be null and must be checked. SDL hands the pixels out zeroed, that is transparent,
// and turns blending on for surfaces with alpha, which is why the copies further down switch it
// off.
Surface NewSurface(int w, int h)
{
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_RGBA32));
}

Surface FilledSurface(int w, int h, SDL_Color colour)
{
    Surface surface = NewSurface(w, h);
    // SDL_FillRect stores the colour with its alpha and does not blend, so an alpha of 0 gives a
    // transparent surface.
    if (surface)
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, colour.r, colour.g, colour.b, colour.a));
    return surface;
}

Font OpenFont(const std::string& path, int pixelSize)
{
    // Starts SDL_ttf on first use, so no caller has to. The font returned is null when the file
    // cannot be opened.
    if (!TTF_WasInit())
        TTF_Init();
    return Font(TTF_OpenFont(path.c_str(), pixelSize));
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The length test has to come first: for a text shorter than the tail the subtraction would
    // wrap round and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The ending picks the format whatever its case: .jpg and .jpeg give a JPEG of quality 92, which
// has no alpha, and other names give a PNG.
bool SaveSurface(SDL_Surface* surface, const std::string& path)
{
    std::string lower = path;
    // The lower-cased copy serves the comparison only; the file keeps the spelling of its path.
    // The unsigned char parameter matters because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool jpeg = EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg");
    const int result = jpeg ? IMG_SaveJPG(surface, path.c_str(), 92) : IMG_SavePNG(surface, path.c_str());
    return result == 0 || Fail("cannot write", path);
}

// The text centred on the surface, as large as fits in about two thirds of its height.
void DrawCentredText(SDL_Surface* target, const std::string& text, SDL_Color color)
{
    if (text.empty())
        return;
    Font font = OpenFont(kSansBold, std::max(6, target->h * 2 / 3));
    if (!font)
        return;
    Surface rendered(TTF_RenderUTF8_Blended(font.get(), text.c_str(), color));
    if (!rendered)
        return;
    // The width grows roughly in step with the size, so one correction is enough. On a 100 x 60
    // target the first size is 40; if that renders 200 wide, the second is 40 * 100 / 200 = 20.
    // The floor of 6 can leave a long text wider than the target, and the blit then clips it.
    if (rendered->w > target->w)
    {
        // Too wide: draw it again at the size that fits.
        const int size = std::max(6, target->h * 2 / 3 * target->w / rendered->w);
        // The assignment closes the first font. The surface rendered from it holds its own pixels
        // and is not affected.
        font = OpenFont(kSansBold, size);
        if (!font)
            return;
        rendered.reset(TTF_RenderUTF8_Blended(font.get(), text.c_str(), color));
        if (!rendered)
            return;
    }
    SDL_Rect where{(target->w - rendered->w) / 2, (target->h - rendered->h) / 2, rendered->w, rendered->h};
    SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(rendered.get(), nullptr, target, &where);
}

// ---- bitmap-font descriptions ----

struct PlacedGlyph
{
    // The character's code point, which is also the id the kerning pairs refer to.
    int id = 0;
    // The place on the page, filled in by PackRows. Width and height must be set before that call.
    int x = 0, y = 0, width = 0, height = 0;
    // Offsets run from the pen position and the top of the line to the glyph's picture; xadvance
    // is how far the pen then moves.
    int xoffset = 0, yoffset = 0, xadvance = 0;
};

// Everything WriteDescription puts into the XML. The page size and the glyph positions are known
// only after PackRows, so the description is written last.
struct Description
{
    std::string face;
    int size = 0;
    std::string padding = "0,0,0,0";
    // Left empty, the attribute is omitted from the file.
    std::string backgroundColor;
    int lineHeight = 0;
    int base = 0;
    int pageWidth = 0, pageHeight = 0;
    std::string pageFile;
    // The drawing loops match glyphs with their pictures or colours by index, so the order must
    // not change between filling this list and drawing the page.
    std::vector<PlacedGlyph> glyphs;
    std::vector<Kerning> kernings;
};

std::string PageFileFor(const std::string& descriptionPath)
{
    // For "fonts/big.fnt" this gives "big_0.png". The description holds the bare name, while
    // PagePathFor puts the file in the description's own folder.
    return fs::path(descriptionPath).stem().string() + "_0.png";
}

std::string PagePathFor(const std::string& descriptionPath)
{
    return (fs::path(descriptionPath).parent_path() / PageFileFor(descriptionPath)).string();
}

std::string XmlAttribute(const std::string& text)
{
    std::string escaped;
    // One pass over the input, so the ampersand of an inserted entity is not escaped again. Bytes
    // of multi-byte UTF-8 characters pass through unchanged.
    for (char c : text)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Builds the whole text in memory before opening the file. Face and page name are escaped; padding
// and backgroundColor go in as they are and must not contain quotes or markup.
bool WriteDescription(const std::string& path, const Description& d)
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<font>\n";
    xml << "  <info face=\"" << XmlAttribute(d.face) << "\" size=\"" << d.size
        << "\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\""
        << d.padding << "\" spacing=\"2,2\" outline=\"0\"";
    if (!d.backgroundColor.empty())
        xml << " backgroundColor=\"" << d.backgroundColor << "\"";
    xml << "/>\n";
    xml << "  <common lineHeight=\"" << d.lineHeight << "\" base=\"" << d.base << "\" scaleW=\"" << d.pageWidth
        << "\" scaleH=\"" << d.pageHeight << "\" pages=\"1\" packed=\"0\"/>\n";
    xml << "  <pages>\n    <page id=\"0\" file=\"" << XmlAttribute(d.pageFile) << "\"/>\n  </pages>\n";
    xml << "  <chars count=\"" << d.glyphs.size() << "\">\n";
    for (const PlacedGlyph& g : d.glyphs)
        xml << "    <char id=\"" << g.id << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset << "\" yoffset=\"" << g.yoffset
            << "\" xadvance=\"" << g.xadvance << "\" page=\"0\" chnl=\"15\"/>\n";
    xml << "  </chars>\n";
    // Without pairs the whole kernings element is left out, not written with a count of 0.
    if (!d.kernings.empty())
    {
        xml << "  <kernings count=\"" << d.kernings.size() << "\">\n";
        for (const Kerning& k : d.kernings)
            xml << "    <kerning first=\"" << k.first << "\" second=\"" << k.second << "\" amount=\"" << k.amount
                << "\"/>\n";
        xml << "  </kernings>\n";
    }
    xml << "</font>\n";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << xml.str();
    // Closing flushes the buffer, so a write error that shows up only then, such as a full disk,
    // is still seen by the test below.
    out.close();
    return !out.fail() || Fail("cannot write", path);
}

// Places rectangles of the given sizes in rows on a page of the given width, two pixels apart;
// fills in x and y and returns the page height.
int PackRows(std::vector<PlacedGlyph>& glyphs, int pageWidth)
{
    // Also kept free along the page's edges. Three glyphs of 100 x 20 on a page 256 wide land at x
    // = 2 and 104, then the third would end past the edge and starts a new row at x = 2, y = 24;
    // the height returned is 46. With no glyphs it is 4.
    const int gap = 2;
    int x = gap, y = gap, rowHeight = 0;
    for (PlacedGlyph& g : glyphs)
    {
        // The second condition stops a glyph wider than the page from opening another row when it
        // already stands at the start of one.
        if (x + g.width + gap > pageWidth && x > gap)
        {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + gap;
        rowHeight = std::max(rowHeight, g.height);
    }
    return y + rowHeight + gap;
}

// The smallest rectangle holding every pixel of the surface whose alpha is not 0; w = 0 when none.
SDL_Rect InkBounds(SDL_Surface* surface)
{
    SDL_Rect ink{0, 0, 0, 0};
    // The limits start out crossed, so the first pixel with ink sets all four. If there is none,
    // right stays below left and the empty rectangle is returned.
    int left = surface->w, right = -1, top = surface->h, bottom = -1;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y)
    {
        // Rows are stepped by pitch in bytes, since a row may be padded beyond its pixels. Reading
        // Uint32 values requires a surface with 32 bits per pixel.
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                            static_cast<ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < surface->w; ++x)
        {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], surface->format, &r, &g, &b, &a);
            if (a == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    SDL_UnlockSurface(surface);
    // Both limits are inclusive, hence the + 1: ink in columns 3 to 7 gives x = 3 and w = 5.
    if (right >= left)
        ink = SDL_Rect{left, top, right - left + 1, bottom - top + 1};
    return ink;
}

bool EnsureParentFolder(const std::string& path)
{
    std::error_code error;
    // A folder that already exists is not an error here. The error_code overload reports trouble
    // through the return value instead of throwing.
    fs::create_directories(fs::path(path).parent_path(), error);
    return !error || Fail("cannot create the folder of", path);
}

} // namespace

Maker CopyOf(const std::string& source)
{
    // The source is captured by value because the callable outlives this call and the string
    // passed in. The other makers capture copies for the same reason.
    return [source](const std::string& fullPath) {
        std::error_code error;
        // Replaces an earlier result, so making the same entry again succeeds.
        fs::copy_file(source, fullPath, fs::copy_options::overwrite_existing, error);
        return !error || Fail("cannot copy " + source + " to", fullPath);
    };
}

// Text that cannot be drawn does not fail the picture: DrawCentredText reports nothing, and the
// plain background is saved.
Maker Picture(int w, int h, SDL_Color background, const std::string& text, SDL_Color textColor)
{
    return [=](const std::string& fullPath) {
        Surface surface = FilledSurface(w, h, background);
        if (!surface)
            return Fail("cannot create a surface for", fullPath);
        DrawCentredText(surface.get(), text, textColor);
        return SaveSurface(surface.get(), fullPath);
    };
}

Maker Frame(int w, int h, SDL_Color color, SDL_Rect window)
{
    return [=](const std::string& fullPath) {
        Surface surface = NewSurface(w, h);
        if (!surface)
            return Fail("cannot create a surface for", fullPath);
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a));
        // The fill overwrites pixels instead of blending, so a colour with alpha 0 cuts a
        // transparent hole into the frame. SDL clips a window that reaches past the edge.
        SDL_FillRect(surface.get(), &window, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
        return SaveSurface(surface.get(), fullPath);
    };
}

namespace
{

struct RendererDeleter
{
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter
{
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// The text at the largest size whose picture fits w × h (down to 6 pixels), or null.
Surface FittedText(const std::string& text, int w, int h, SDL_Color color)
{
    // Each try is about a tenth smaller: for h = 40 the sizes are 32, 28, 25, 22 and so on down to
    // 6. The text is only measured until a size fits, then rendered once.
    for (int size = std::max(6, h * 4 / 5); size >= 6; size = size * 9 / 10)
    {
        Font font = OpenFont(kSansBold, size);
        if (!font)
            return nullptr;
        int textW = 0, textH = 0;
        if (TTF_SizeUTF8(font.get(), text.c_str(), &textW, &textH) == 0 && textW <= w && textH <= h)
            return Surface(TTF_RenderUTF8_Blended(font.get(), text.c_str(), color));
        if (size == 6)
            break;
    }
    return nullptr;
}

void DrawLayer(SDL_Renderer* renderer, const Layer& layer)
{
    if (layer.filled)
    {
        // Without blending, the fill replaces what earlier layers left there, alpha included. A
        // translucent plate thus makes the picture translucent at that place.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, layer.fill.r, layer.fill.g, layer.fill.b, layer.fill.a);
        SDL_RenderFillRect(renderer, &layer.rect);
    }
    if (layer.text.empty())
        return;
    // Kept free on each side of the text. A rectangle 50 high has a margin of 5, leaving 40 for
    // the text, so FittedText starts at size 32.
    const int margin = std::max(2, layer.rect.h / 10);
    Surface text = FittedText(layer.text, layer.rect.w - 2 * margin, layer.rect.h - 2 * margin, layer.textColor);
    if (!text)
        return;
    // Freed at the end of this call, while the renderer it belongs to still exists; destroying the
    // renderer would free its textures too.
    std::unique_ptr<SDL_Texture, TextureDeleter> texture(SDL_CreateTextureFromSurface(renderer, text.get()));
    if (!texture)
        return;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    const SDL_Rect where{layer.rect.x + (layer.rect.w - text->w) / 2, layer.rect.y + (layer.rect.h - text->h) / 2,
                         text->w, text->h};
    // The angle turns the text clockwise, in degrees, about the centre of its rectangle. The plate
    // stays upright, and the fit was measured before turning.
    SDL_RenderCopyEx(renderer, texture.get(), nullptr, &where, layer.angle, nullptr, SDL_FLIP_NONE);
}

// Text printed on an opaque plate leaves it opaque (the software renderer's blend rounds the alpha of
// the letters' edges down to one below opaque).
void KeepOpaque(SDL_Renderer* renderer, SDL_Surface* surface, const Layer& layer)
{
    // A translucent plate keeps its alpha, and without text there are no letter edges to repair.
    if (!layer.filled || layer.fill.a != 255 || layer.text.empty())
        return;
    // The renderer may hold drawing commands back. They must reach the surface before its pixels
    // are changed directly, or the text would be blended in after the repair.
    SDL_RenderFlush(renderer);
    SDL_Rect plate;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    // Clips the plate to the surface, so the loops below cannot write outside its pixels.
    if (!SDL_IntersectRect(&layer.rect, &all, &plate))
        return;
    const Uint32 alpha = surface->format->Amask;
    for (int y = plate.y; y < plate.y + plate.h; ++y)
    {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        // Setting all the alpha bits makes the pixel opaque and leaves its colour bits alone.
        for (int x = plate.x; x < plate.x + plate.w; ++x)
            row[x] |= alpha;
    }
}

} // namespace

// Draws onto the caller's surface, which must stay alive during the call and remains the caller's.
// If no renderer can be created, the surface is left as it was.
void DrawLayers(SDL_Surface* surface, const std::vector<Layer>& layers)
{
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(SDL_CreateSoftwareRenderer(surface));
    if (!renderer)
        return;
    // Order matters: later layers cover earlier ones. Each plate is repaired before the next layer
    // is drawn, so a later translucent layer over it keeps its own alpha.
    for (const Layer& layer : layers)
    {
        DrawLayer(renderer.get(), layer);
        KeepOpaque(renderer.get(), surface, layer);
    }
    SDL_RenderPresent(renderer.get());
}

Maker Composed(int w, int h, SDL_Color background, const std::vector<Layer>& layers)
{
    return [=](const std::string& fullPath) {
        Surface surface = FilledSurface(w, h, background);
        if (!surface)
            return Fail("cannot create a surface for", fullPath);
        DrawLayers(surface.get(), layers);
        return SaveSurface(surface.get(), fullPath);
    };
}

// The painter gets a transparent surface to draw on and must not free it, as the maker still saves
// it afterwards.
Maker Painted(int w, int h, const Painter& paint)
{
    return [=](const std::string& fullPath) {
        Surface surface = FilledSurface(w, h, SDL_Color{0, 0, 0, 0});
        if (!surface)
            return Fail("cannot create a surface for", fullPath);
        paint(surface.get());
        return SaveSurface(surface.get(), fullPath);
    };
}

// A centreX of 0 or more centres the text there and left is ignored; a negative centreX starts the
// text's picture at left.
void DrawTextOnBaseline(SDL_Surface* surface, const std::string& text, const std::string& ttf, int pixelSize,
                        SDL_Color color, int centreX, int baseline, int left)
{
    Font font = OpenFont(ttf, std::max(4, pixelSize));
    if (!font || text.empty())
        return;
    Surface rendered(TTF_RenderUTF8_Blended(font.get(), text.c_str(), color));
    if (!rendered)
        return;
    int x = left;
    if (centreX >= 0)
    {
        // The ink, not the advance, is centred: a comma's advance is wider than its mark.
        int minX = rendered->w, maxX = -1;
        // In this format the bytes of a pixel lie in the order R, G, B, A, so the alpha is at
        // offset 3 on every platform.
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_RGBA32, 0);
        if (converted)
        {
            // Pixels with an alpha of 60 or less do not count as ink, so faint smoothed edges do
            // not shift the centre.
            for (int y = 0; y < converted->h; ++y)
                for (int cx = 0; cx < converted->w; ++cx)
                    if (static_cast<const Uint8*>(converted->pixels)[y * converted->pitch + cx * 4 + 3] > 60)
                    {
                        minX = std::min(minX, cx);
                        maxX = std::max(maxX, cx);
                    }
            SDL_FreeSurface(converted);
        }
        // With no ink found, or no converted copy, the full width of the picture is centred
        // instead.
        if (maxX < minX)
            minX = 0, maxX = rendered->w - 1;
        // With ink in columns 2 to 11 and centreX 100, x is 100 - 14 / 2 = 93, so the ink covers
        // columns 95 to 104.
        x = centreX - (minX + maxX + 1) / 2;
    }
    // The top of the rendered picture is the top of the line, and the baseline lies one ascent
    // below it: baseline 80 with an ascent of 30 puts the picture at y = 50.
    SDL_Rect where{x, baseline - TTF_FontAscent(font.get()), rendered->w, rendered->h};
    SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(rendered.get(), nullptr, surface, &where);
}

int PixelSizeForDigitHeight(const std::string& ttf, int digitHeight)
{
    // The digits of a font are about 0.73 of its pixel size tall; measured, to be exact.
    Font probe = OpenFont(ttf, 100);
    int minY = 0, maxY = 0, minX = 0, maxX = 0, advance = 0;
    // Falls back to the rough ratio when the font does not open or gives no usable height for the
    // zero.
    if (!probe || TTF_GlyphMetrics(probe.get(), '0', &minX, &maxX, &minY, &maxY, &advance) != 0 || maxY <= minY)
        return std::max(4, digitHeight * 100 / 73);
    // Scales from the probe at size 100: if its zero is 73 tall, a digit height of 44 needs 4400 /
    // 73 = 60. The division rounds down, and 4 is the smallest result.
    return std::max(4, digitHeight * 100 / (maxY - minY));
}

Maker Disc(int w, int h, int radius, SDL_Color color)
{
    return [=](const std::string& fullPath) {
        Surface surface = NewSurface(w, h);
        if (!surface)
            return Fail("cannot create a surface for", fullPath);
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
        const Uint32 ink = SDL_MapRGBA(surface->format, color.r, color.g, color.b, color.a);
        // Pixel centres lie at half positions, so measuring from w / 2 and h / 2 keeps the disc
        // symmetric for odd and even sizes.
        const double cx = w / 2.0, cy = h / 2.0;
        for (int y = 0; y < h; ++y)
        {
            const double dy = y + 0.5 - cy;
            const double half = static_cast<double>(radius) * radius - dy * dy;
            // This row's pixel centres lie above or below the disc, and the square root of a
            // negative number would be NaN.
            if (half < 0)
                continue;
            const double span = std::sqrt(half);
            // The row covers the pixels whose centres lie within the span. For w = h = 10 and
            // radius 5, row 0 has dy = -4.5 and a span of about 2.18, which gives columns 3 to 6.
            const int left = static_cast<int>(std::ceil(cx - span - 0.5));
            const int right = static_cast<int>(std::floor(cx + span - 0.5));
            SDL_Rect row{left, y, right - left + 1, 1};
            if (row.w > 0)
                SDL_FillRect(surface.get(), &row, ink);
        }
        return SaveSurface(surface.get(), fullPath);
    };
}

// Expects valid UTF-8: lead and continuation bytes are not checked. A sequence cut off at the end
// yields a value from the bytes present, without reading past the string.
std::vector<int> CodePoints(const std::string& utf8)
{
    std::vector<int> points;
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte; each further byte adds six. C2 A3 gives 2, then
        // 2 * 64 + 0x23 = 0xA3, the pound sign.
        int point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Both ends are included; the result is empty when last is below first.
std::vector<int> CodePointRange(int first, int last)
{
    std::vector<int> points;
    for (int c = first; c <= last; ++c)
        points.push_back(c);
    return points;
}

std::vector<int> AsciiCharacters()
{
    return CodePointRange(32, 126);
}

std::vector<int> TextCharacters()
{
    std::vector<int> points = AsciiCharacters();
    // The 224 code points from the no-break space through Latin Extended-A. With the 95 ASCII
    // characters and the euro sign added below, the set has 320 entries.
    for (int c : CodePointRange(0xA0, 0x17F))
        points.push_back(c);
    points.push_back(0x20AC);
    return points;
}

std::vector<int> AmountCharacters()
{
    // The bytes spell the pound and euro signs in UTF-8. The literal is split after \xAC because a
    // hex escape takes in every hex digit that follows, and A, B and C are hex digits.
    return CodePoints(" 0123456789.,:;-+%/x*()$\xC2\xA3\xE2\x82\xAC" "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

Maker BitmapFontFromTrueType(const std::string& ttf, int pixelSize, const std::vector<int>& characters,
                             SDL_Color color)
{
    return [=](const std::string& fullPath) {
        Font font = OpenFont(ttf, pixelSize);
        if (!font)
            return Fail("cannot open the font " + ttf + " for", fullPath);
        Description d;
        // The family name can be null, from which a std::string must not be built.
        d.face = TTF_FontFaceFamilyName(font.get()) ? TTF_FontFaceFamilyName(font.get()) : "";
        d.size = pixelSize;
        d.lineHeight = TTF_FontLineSkip(font.get());
        d.base = TTF_FontAscent(font.get());
        d.pageFile = PageFileFor(fullPath);

        // Runs parallel to d.glyphs; a null entry stands for a glyph without ink, such as the
        // space.
        std::vector<Surface> inks;
        for (int point : characters)
        {
            // A character the font lacks gets no entry at all, so the description does not promise
            // a glyph that would show as a placeholder box.
            if (!TTF_GlyphIsProvided32(font.get(), static_cast<Uint32>(point)))
                continue;
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
            if (TTF_GlyphMetrics32(font.get(), static_cast<Uint32>(point), &minx, &maxx, &miny, &maxy, &advance) != 0)
                continue;
            Surface rendered(TTF_RenderGlyph32_Blended(font.get(), static_cast<Uint32>(point), color));
            PlacedGlyph g;
            g.id = point;
            g.xadvance = advance;
            Surface ink;
            if (rendered)
            {
                // The rendered glyph's top is the line's top; the pen stands at -minx when the glyph
                // reaches left of it.
                // A glyph whose ink starts right of the pen keeps that blank in its picture (offset 0),
                // as font tools write them: a text is measured by its glyphs' advances and the last
                // glyph's width, so a large offset on the last glyph would cut it off.
                const SDL_Rect bounds = InkBounds(rendered.get());
                if (bounds.w > 0)
                {
                    // With minx = 3 and ink 10 wide starting at column 3, offset and blank are 3:
                    // the picture is 13 wide with xoffset 0. With minx = -2 and ink from column 0,
                    // offset is -2 and blank 0, so the glyph keeps xoffset -2.
                    const int offset = bounds.x - std::max(0, -minx);
                    const int blank = std::max(0, offset);
                    g.width = bounds.w + blank;
                    g.height = bounds.h;
                    g.xoffset = offset - blank;
                    g.yoffset = bounds.y;
                    ink = NewSurface(g.width, bounds.h);
                    // Copies the pixels with their alpha as they are. Blending onto the
                    // transparent target would alter the smoothed edges.
                    SDL_SetSurfaceBlendMode(rendered.get(), SDL_BLENDMODE_NONE);
                    SDL_Rect from = bounds;
                    SDL_Rect to{blank, 0, bounds.w, bounds.h};
                    SDL_BlitSurface(rendered.get(), &from, ink.get(), &to);
                }
            }
            // Added even without ink, since a space still needs its advance. Both lists grow
            // together, which keeps their indexes in step.
            d.glyphs.push_back(g);
            inks.push_back(std::move(ink));
        }
        // Kerning pairs among the ASCII characters only: asking the font for every pair of a large
        // set takes far too long.
        std::vector<int> ascii;
        std::copy_if(characters.begin(), characters.end(), std::back_inserter(ascii), [](int c) { return c < 0x80; });
        for (int first : ascii)
            for (int second : ascii)
            {
                const int amount = TTF_GetFontKerningSizeGlyphs32(font.get(), static_cast<Uint32>(first),
                                                                  static_cast<Uint32>(second));
                if (amount != 0)
                    d.kernings.push_back(Kerning{first, second, amount});
            }

        d.pageWidth = pixelSize <= 60 ? 1024 : 2048;
        // Has to run before the page is created and the glyphs are copied, because it sets their
        // positions and yields the page height.
        d.pageHeight = PackRows(d.glyphs, d.pageWidth);
        Surface page = NewSurface(d.pageWidth, d.pageHeight);
        if (!page)
            return Fail("cannot create the page for", fullPath);
        // Transparent, but in the text's colour, so that scaling the page, which mixes
        // neighbouring pixels, does not bring a foreign colour into the glyph edges.
        SDL_FillRect(page.get(), nullptr, SDL_MapRGBA(page->format, color.r, color.g, color.b, 0));
        for (size_t i = 0; i < d.glyphs.size(); ++i)
        {
            if (!inks[i])
                continue;
            SDL_Rect to{d.glyphs[i].x, d.glyphs[i].y, d.glyphs[i].width, d.glyphs[i].height};
            SDL_SetSurfaceBlendMode(inks[i].get(), SDL_BLENDMODE_NONE);
            SDL_BlitSurface(inks[i].get(), nullptr, page.get(), &to);
        }
        // The description is written only once its page has been saved. The same order holds for
        // the block font below.
        return SaveSurface(page.get(), PagePathFor(fullPath)) && WriteDescription(fullPath, d);
    };
}

// Each glyph is a plain coloured rectangle with the metrics given, so no font file is needed and
// the sizes are exact.
Maker BitmapFontOfBlocks(const BlockFont& font)
{
    return [font](const std::string& fullPath) {
        Description d;
        d.face = "Blocks";
        d.size = font.lineHeight;
        d.padding = font.padding;
        d.backgroundColor = font.backgroundColor;
        d.lineHeight = font.lineHeight;
        d.base = font.base;
        d.pageFile = PageFileFor(fullPath);
        d.kernings = font.kernings;
        for (const BlockGlyph& block : font.glyphs)
        {
            PlacedGlyph g;
            g.id = block.id;
            g.width = block.width;
            g.height = block.height;
            g.xoffset = block.xoffset;
            g.yoffset = block.yoffset;
            g.xadvance = block.xadvance;
            d.glyphs.push_back(g);
        }
        d.pageWidth = 256;
        d.pageHeight = PackRows(d.glyphs, d.pageWidth);
        Surface page = NewSurface(d.pageWidth, d.pageHeight);
        if (!page)
            return Fail("cannot create the page for", fullPath);
        SDL_FillRect(page.get(), nullptr, SDL_MapRGBA(page->format, 0, 0, 0, 0));
        for (size_t i = 0; i < d.glyphs.size(); ++i)
        {
            // PackRows changes positions but not the order, so index i still refers to the same
            // glyph in both lists.
            const SDL_Color c = font.glyphs[i].color;
            SDL_Rect block{d.glyphs[i].x, d.glyphs[i].y, d.glyphs[i].width, d.glyphs[i].height};
            SDL_FillRect(page.get(), &block, SDL_MapRGBA(page->format, c.r, c.g, c.b, c.a));
        }
        return SaveSurface(page.get(), PagePathFor(fullPath)) && WriteDescription(fullPath, d);
    };
}

// partial adds that many pixels after the last frame, along the strip: three frames 40 wide with
// partial = 10 make an image 130 wide whose last 10 columns stay white.
Maker FrameStrip(int frameW, int frameH, const std::vector<SDL_Color>& colors, bool vertical, int partial)
{
    return [=](const std::string& fullPath) {
        const int count = static_cast<int>(colors.size());
        Surface surface = vertical ? NewSurface(frameW, frameH * count + partial)
                                   : NewSurface(frameW * count + partial, frameH);
        if (!surface)
            return Fail("cannot create a surface for", fullPath);
        SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 255, 255, 255, 255));
        for (int i = 0; i < count; ++i)
        {
            const SDL_Color c = colors[static_cast<size_t>(i)];
            SDL_Rect frame = vertical ? SDL_Rect{0, i * frameH, frameW, frameH} : SDL_Rect{i * frameW, 0, frameW, frameH};
            SDL_FillRect(surface.get(), &frame, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
        }
        return SaveSurface(surface.get(), fullPath);
    };
}

Maker DigitStrip(int cellW, int cellH, SDL_Color background, SDL_Color textColor)
{
    return [=](const std::string& fullPath) {
        Surface strip = NewSurface(cellW, cellH * 11);
        if (!strip)
            return Fail("cannot create a surface for", fullPath);
        SDL_FillRect(strip.get(), nullptr,
                     SDL_MapRGBA(strip->format, background.r, background.g, background.b, background.a));
        // Cell 10 shows 0 again, so the strip runs on from 9 to 0 without a break.
        for (int cell = 0; cell < 11; ++cell)
        {
            // Each digit gets a surface of its own because DrawCentredText centres on the whole
            // surface it is given.
            Surface digit = NewSurface(cellW, cellH);
            if (!digit)
                return Fail("cannot create a surface for", fullPath);
            SDL_FillRect(digit.get(), nullptr,
                         SDL_MapRGBA(digit->format, background.r, background.g, background.b, background.a));
            DrawCentredText(digit.get(), std::to_string(cell % 10), textColor);
            SDL_Rect where{0, cell * cellH, cellW, cellH};
            // The cell replaces the strip's pixels, so a translucent background is not blended
            // with itself.
            SDL_SetSurfaceBlendMode(digit.get(), SDL_BLENDMODE_NONE);
            SDL_BlitSurface(digit.get(), nullptr, strip.get(), &where);
        }
        return SaveSurface(strip.get(), fullPath);
    };
}

Maker SolidClip(int w, int h, const std::string& colour, int seconds)
{
    // For red, 64 x 48 and 2 seconds this reads "color=c=red:s=64x48:r=25:d=2". The colour goes in
    // unchanged, so it must be one ffmpeg understands.
    const std::string source =
        "color=c=" + colour + ":s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=25:d=" + std::to_string(seconds);
    return FfmpegClip(w, h, {"-f", "lavfi", "-i", source}, "", seconds);
}

// Runs ffmpeg from the search path and waits until it ends. The inputs are complete ffmpeg
// arguments, such as "-i" and a file; no shell is involved, so spaces in them need no quoting.
Maker FfmpegClip(int w, int h, const std::vector<std::string>& inputs, const std::string& filter, int seconds)
{
    return [=](const std::string& fullPath) {
        // The -y lets ffmpeg replace an existing file without asking, a question that could
        // otherwise hold up the run.
        std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        // H.264 in 4:2:0 takes even sizes: an odd side grows by a pixel.
        const std::string size = "scale=" + std::to_string(w + w % 2) + ":" + std::to_string(h + h % 2) + ",fps=25";
        // The caller's filter runs before the scaling, so the result has the requested size
        // whatever the filter does. These options follow the inputs because ffmpeg applies options
        // to the file named after them.
        args.insert(args.end(), {"-vf", filter.empty() ? size : filter + "," + size, "-t", std::to_string(seconds),
                                 "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-bf", "0", fullPath});
        // The pointers lead into the strings of args, so args must not change or go away before
        // execvp.
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execvp finds the end of the list by this null.
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return Fail("cannot start ffmpeg for", fullPath);
        if (child == 0)
        {
            execvp(argv[0], argv.data());
            // Reached only when ffmpeg could not be started. _exit ends the child without flushing
            // output buffers copied from the parent or running its exit handlers, and the parent
            // sees 127 as a failure.
            _exit(127);
        }
        int status = 0;
        // A child ended by a signal counts as failed too, since WIFEXITED is then false.
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return Fail("ffmpeg did not write", fullPath);
        return true;
    };
}

namespace
{

// The atlas description: the image file and every frame's rectangle and attributes.
std::string AtlasDescription(const SpriteAtlas& atlas)
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<TextureAtlas imagePath=\"" << XmlAttribute(atlas.imageFile) << "\"";
    // Written as given, so the text must already be valid XML attributes. The same goes for each
    // frame's attributes.
    if (!atlas.rootAttributes.empty())
        xml << " " << atlas.rootAttributes;
    xml << ">\n";
    int number = 0;
    for (const AtlasFrame& frame : atlas.frames)
    {
        // Frames are named frame0, frame1 and so on by their place in the list, so reordering the
        // list renames them.
        xml << "  <sprite n=\"frame" << number++ << "\" x=\"" << frame.rect.x << "\" y=\"" << frame.rect.y
            << "\" w=\"" << frame.rect.w << "\" h=\"" << frame.rect.h << "\"";
        if (!frame.attributes.empty())
            xml << " " << frame.attributes;
        xml << "/>\n";
    }
    xml << "</TextureAtlas>\n";
    return xml.str();
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail() || Fail("cannot write", path);
}

} // namespace

Maker SpriteAtlasOf(const SpriteAtlas& atlas)
{
    return [atlas](const std::string& fullPath) {
        Surface image = NewSurface(atlas.imageW, atlas.imageH);
        if (!image)
            return Fail("cannot create the image for", fullPath);
        SDL_FillRect(image.get(), nullptr, SDL_MapRGBA(image->format, 0, 0, 0, 0));
        // Frames are filled in list order without blending, so where two overlap the later one
        // replaces the earlier.
        for (const AtlasFrame& frame : atlas.frames)
        {
            SDL_Rect block = frame.rect;
            SDL_FillRect(image.get(), &block,
                         SDL_MapRGBA(image->format, frame.color.r, frame.color.g, frame.color.b, frame.color.a));
        }
        // The image goes into the description's folder under the name the description gives, and
        // the description follows only if the image was saved.
        return SaveSurface(image.get(), (fs::path(fullPath).parent_path() / atlas.imageFile).string()) &&
               WriteTextFile(fullPath, AtlasDescription(atlas));
    };
}

// The image comes from another maker, called with the path the atlas refers to. Nothing compares
// its size with the frames, so both must be chosen to match.
Maker SpriteAtlasOver(const SpriteAtlas& atlas, const Maker& image)
{
    return [atlas, image](const std::string& fullPath) {
        return image((fs::path(fullPath).parent_path() / atlas.imageFile).string()) &&
               WriteTextFile(fullPath, AtlasDescription(atlas));
    };
}

bool MakeEntry(const Entry& entry, const std::string& outputFolder)
{
    // Joining paths this way drops the output folder if entry.path is absolute, so entries should
    // be relative.
    const std::string fullPath = (fs::path(outputFolder) / entry.path).string();
    // The folder comes first because the makers do not create it; if that fails, the maker is not
    // called.
    return EnsureParentFolder(fullPath) && entry.make(fullPath);
}

} // namespace artwork
