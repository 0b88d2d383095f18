#include "HallArtwork.h"

#include "ArtworkSets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

namespace artwork
{

namespace
{

const SDL_Color kClear{0, 0, 0, 0};
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kGold{255, 204, 51, 255};
const SDL_Color kCaption{215, 215, 235, 255};
const SDL_Color kDarkText{20, 20, 20, 255};
const SDL_Color kErrorGround{24, 24, 32, 255};
const SDL_Color kLevelColours[3] = {kGold, {205, 208, 215, 255}, {214, 138, 64, 255}};
const char* const kLevelNames[3] = {"GOLD", "SILVER", "BRONZE"};
const double kPi = 3.14159265358979323846;

// ---- What tells the editions apart ----

struct EditionLook
{
    std::string name;
    SDL_Color ground;  // the screen's ground
    SDL_Color accent;  // the logo's plate, the frames' lines
    // The folder serves screens of two sizes (TAVRUNE's artwork is MIRVANO's at full HD): the
    // layout keeps its places while the background is stretched to the screen, so nothing drawn for
    // a place of the layout would stand under that place on both.
    bool twoScreenSizes = false;
};

EditionLook LookOf(const std::string& folder)
{
    const auto starts = [&folder](const char* prefix) { return folder.rfind(prefix, 0) == 0; };
    if (starts("TAVRUNE/"))
        return {"TAVRUNE", {70, 16, 28, 255}, kGold};
    if (starts("QUORVEL/"))
        return {"QUORVEL", {16, 24, 48, 255}, kGold};
    if (starts("VULDEK/"))
        return {"VULDEK", {14, 18, 40, 255}, kGold};
    return {"DRENT2", {20, 60, 20, 255}, {200, 200, 255, 255}};
}

SDL_Color Colour(Rgb rgb, Uint8 alpha = 255)
{
    return SDL_Color{rgb.r, rgb.g, rgb.b, alpha};
}

SDL_Color Mixed(SDL_Color a, SDL_Color b, double t)
{
    const auto mix = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
    return SDL_Color{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// ---- Layers ----

Layer Fill(SDL_Rect rect, SDL_Color fill, const std::string& text = "", SDL_Color color = kWhite)
{
    Layer layer;
    layer.rect = rect;
    layer.fill = fill;
    layer.text = text;
    layer.textColor = color;
    return layer;
}

// A text on what lies under it.
Layer Text(SDL_Rect rect, const std::string& text, SDL_Color color, double angle = 0.0)
{
    Layer layer = Fill(rect, kClear, text, color);
    layer.filled = false;
    layer.angle = angle;
    return layer;
}

// A plate with a border of `line` pixels.
void AddPlate(std::vector<Layer>& layers, SDL_Rect rect, SDL_Color border, SDL_Color fill, int line,
              const std::string& text = "", SDL_Color textColour = kWhite)
{
    layers.push_back(Fill(rect, border));
    layers.push_back(Fill({rect.x + line, rect.y + line, rect.w - 2 * line, rect.h - 2 * line}, fill, text, textColour));
}

std::string NumberText(int n)
{
    return n == 37 ? "00" : std::to_string(n);
}

std::string ColourWord(int n)
{
    const Rgb c = WheelColour(n);
    if (c.r == kWheelRed.r && c.g == kWheelRed.g)
        return "RED";
    if (c.r == kWheelBlack.r && c.g == kWheelBlack.g)
        return "BLACK";
    return "ZERO";
}

// ---- Pixels ----

// Blends the colour over the pixel with the coverage (0 to 1).
void Blend(SDL_Surface* s, int x, int y, SDL_Color c, double coverage)
{
    if (x < 0 || y < 0 || x >= s->w || y >= s->h || coverage <= 0.0)
        return;
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
    const double a = std::min(1.0, coverage) * c.a / 255.0;
    const double under = p[3] / 255.0 * (1.0 - a);
    const double out = a + under;
    if (out <= 0.0)
        return;
    const auto channel = [&](Uint8 top, Uint8 bottom) {
        return static_cast<Uint8>(std::lround((top * a + bottom * under) / out));
    };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = static_cast<Uint8>(std::lround(out * 255.0));
}

// Every pixel of the rectangle (clipped to the surface) whose coverage the function gives.
void Shade(SDL_Surface* s, SDL_Rect r, const std::function<double(double x, double y, SDL_Color& c)>& at)
{
    for (int y = std::max(0, r.y); y < std::min(s->h, r.y + r.h); ++y)
        for (int x = std::max(0, r.x); x < std::min(s->w, r.x + r.w); ++x)
        {
            SDL_Color c{};
            const double coverage = at(x + 0.5, y + 0.5, c);
            Blend(s, x, y, c, coverage);
        }
}

// Coverage of a pixel by an edge at signed distance d (inside negative).
double Edge(double d)
{
    return std::clamp(0.5 - d, 0.0, 1.0);
}

void FillDisc(SDL_Surface* s, double cx, double cy, double r, SDL_Color colour)
{
    const SDL_Rect box{static_cast<int>(cx - r - 1), static_cast<int>(cy - r - 1), static_cast<int>(2 * r + 3),
                       static_cast<int>(2 * r + 3)};
    Shade(s, box, [&](double x, double y, SDL_Color& c) {
        c = colour;
        return Edge(std::hypot(x - cx, y - cy) - r);
    });
}

// ---- Numbers, grounds and banners ----

// A number of the wheel on its colour, with a thin light edge that parts neighbouring places.
Maker NumberTile(const Place& place)
{
    std::vector<Layer> layers;
    const int line = std::max(1, std::min(place.w, place.h) / 30);
    AddPlate(layers, {0, 0, place.w, place.h}, SDL_Color{225, 225, 225, 255}, Colour(WheelColour(place.number)), line,
             NumberText(place.number));
    return Composed(place.w, place.h, kClear, layers);
}

// The number just drawn: the number large, its colour's word beside it.
Maker ResultTile(const Place& place)
{
    std::vector<Layer> layers;
    AddPlate(layers, {0, 0, place.w, place.h}, kGold, Colour(WheelColour(place.number)), 6);
    layers.push_back(Text({place.w / 10, 0, place.w * 45 / 100, place.h}, NumberText(place.number), kWhite));
    layers.push_back(Text({place.w * 55 / 100, place.h / 4, place.w * 40 / 100, place.h / 2},
                          ColourWord(place.number), SDL_Color{235, 235, 235, 255}));
    return Composed(place.w, place.h, kClear, layers);
}

// A round ground in the wheel's colour with a light rim, which the layout writes its number on.
Maker NumberGround(const Place& place)
{
    const SDL_Color colour = Colour(WheelColour(place.number));
    return Painted(place.w, place.h, [place, colour](SDL_Surface* s) {
        const double cx = place.w / 2.0, cy = place.h / 2.0, r = std::min(place.w, place.h) / 2.0 - 0.5;
        FillDisc(s, cx, cy, r, SDL_Color{230, 230, 230, 255});
        FillDisc(s, cx, cy, r * 0.9, colour);
    });
}

Maker BetsBanner(const Place& place, bool open)
{
    const SDL_Color band = open ? SDL_Color{255, 214, 0, 255} : SDL_Color{255, 128, 0, 255};
    const std::string text = open ? "PLACE YOUR BETS" : "NO MORE BETS";
    if (place.layout == "VULDEK")
        // Over the statistics disc: a band across the middle; the rest of the disc shows through.
        return Composed(place.w, place.h, kClear, {Fill({0, place.h * 375 / 930, place.w, place.h * 180 / 930}, band, text, kDarkText)});
    std::vector<Layer> layers;
    AddPlate(layers, {0, 0, place.w, place.h}, kDarkText, band, 6, text, kDarkText);
    return Composed(place.w, place.h, kClear, layers);
}

// ---- Counters ----

// The digits' pixel size for cells of w x h drawn `overlap` pixels over each other: digits 70 % of
// the cell's height, narrower than the distance between neighbouring digits.
int DigitPixelSize(int w, int h, int overlap)
{
    // A bold digit is about 0.6 of its height wide.
    const int roomy = std::max(4, (w - overlap) * 85 / 100);
    return PixelSizeForDigitHeight(kSansBold, std::min(h * 70 / 100, roomy * 10 / 6));
}

// The cells of the counter this separator or sign belongs to (the strip listed before it).
const Place* StripOf(const Place& place)
{
    const Place* strip = nullptr;
    for (const Place& candidate : LayoutPlaces())
    {
        if (&candidate == &place || (candidate.layout == place.layout && candidate.path == place.path))
            return strip;
        if (candidate.layout == place.layout && candidate.kind == Kind::Strip)
            strip = &candidate;
    }
    return strip;
}

Maker DigitStripOf(const Place& place)
{
    const SDL_Color colour = kLevelColours[std::clamp(place.level, 0, 2)];
    return Painted(place.w, place.h * place.frames, [place, colour](SDL_Surface* s) {
        const int size = DigitPixelSize(place.w, place.h, place.overlap);
        for (int cell = 0; cell < place.frames; ++cell)
            DrawTextOnBaseline(s, std::to_string(cell % 10), kSansBold, size, colour, place.w / 2,
                               cell * place.h + place.h - DigitBaselineMargin(place.h));
    });
}

// A dot or comma as tall as its mark: its baseline two thirds down less the digits' margin, where
// the counter lines it up with the digits' baseline.
Maker SeparatorOf(const Place& place, const std::string& mark)
{
    const SDL_Color colour = kLevelColours[std::clamp(place.level, 0, 2)];
    const Place* strip = StripOf(place);
    const int cellW = strip ? strip->w : place.w * 5 / 2, cellH = strip ? strip->h : place.h * 10 / 3;
    const int overlap = strip ? strip->overlap : 0;
    return Painted(place.w, place.h, [place, colour, mark, cellW, cellH, overlap](SDL_Surface* s) {
        const int baseline = place.h - place.h / 3 - DigitBaselineMargin(cellH);
        DrawTextOnBaseline(s, mark, kSansBold, DigitPixelSize(cellW, cellH, overlap), colour, place.w / 2, baseline);
    });
}

Maker CurrencySignOf(const Place& place)
{
    const SDL_Color colour = kLevelColours[std::clamp(place.level, 0, 2)];
    const Place* strip = StripOf(place);
    const int cellW = strip ? strip->w : place.w, cellH = strip ? std::min(strip->h, place.h) : place.h;
    const int overlap = strip ? strip->overlap : 0;
    return Painted(place.w, place.h, [place, colour, cellW, cellH, overlap](SDL_Surface* s) {
        // Its baseline the digits' when it stands beside them at their top; centred in a taller place.
        const int top = (place.h - cellH) / 2;
        DrawTextOnBaseline(s, HallCurrencySign(), kSansBold, DigitPixelSize(cellW, cellH, overlap), colour,
                           place.w / 2, top + cellH - DigitBaselineMargin(cellH));
    });
}

// ---- Other pictures ----

Maker Background(const Place& place, const EditionLook& look)
{
    const SDL_Color ground = look.ground;
    const SDL_Color band = Mixed(ground, SDL_Color{0, 0, 0, 255}, 0.35);
    if (place.layout == "QUORVEL")
        // The hall's name in the band above the jackpot, which the layout leaves free.
        return Composed(place.w, place.h, ground,
                        {Fill({0, 0, 1280, 168}, SDL_Color{10, 14, 32, 255}), Fill({0, 166, 1280, 3}, kGold),
                         Text({340, 20, 600, 130}, "ROTAVISTA", kGold)});
    if (place.layout == "VULDEK")
        // A darker band under the history bar; the disc, fields and frame bring their own.
        return Composed(place.w, place.h, ground,
                        {Fill({0, place.h - 90, place.w, 90}, band), Fill({0, place.h - 92, place.w, 2}, kGold)});
    // DRENT2: light plates under the black captions of the bet limits and the statistics; plain
    // where the picture serves two screen sizes (the plates would stand beside the captions on one).
    std::vector<Layer> layers;
    const SDL_Color plate{236, 234, 222, 255};
    if (!look.twoScreenSizes)
        for (const Area& area : {kDrent2BetLimitCaptions, kDrent2StatisticsCaptions})
            AddPlate(layers, {area.x - 8, area.y - 6, area.w + 16, area.h + 12}, look.accent, plate, 2);
    return Composed(place.w, place.h, ground, layers);
}

Maker ErrorScreen(const Place& place)
{
    const SDL_Color line{150, 30, 30, 255};
    return Composed(place.w, place.h, kErrorGround,
                    {Fill({0, place.h / 12, place.w, 4}, line), Fill({0, place.h - place.h / 12 - 4, place.w, 4}, line)});
}

Maker Logo(const Place& place, const EditionLook& look)
{
    return Picture(place.w, place.h, look.accent, look.name, look.ground);
}

// An arrow pointing at the counter of the level being played.
Maker LevelSelector(const Place& place)
{
    return Painted(place.w, place.h, [place](SDL_Surface* s) {
        const double h = place.h, w = place.w;
        Shade(s, {0, 0, place.w, place.h}, [&](double x, double y, SDL_Color& c) {
            c = kGold;
            // The triangle (w/8, h/8), (w/8, 7h/8), (7w/8, h/2).
            const double left = w / 8 - x;
            const double slope = (h * 3 / 8) / (w * 6 / 8);
            const double upper = (h / 2 - (x - w / 8) * slope) - y;
            const double lower = y - (h / 2 + (x - w / 8) * slope);
            return Edge(std::max({left, upper, lower}));
        });
    });
}

// A gold frame around the lucky number, with its caption while no number stands on it.
Maker LuckyFrame(const Place& place)
{
    std::vector<Layer> layers;
    AddPlate(layers, {0, 0, place.w, place.h}, kGold, SDL_Color{30, 24, 10, 255}, 5);
    layers.push_back(Text({10, place.h / 4, place.w - 20, place.h / 4}, "LUCKY", kGold));
    layers.push_back(Text({10, place.h / 2, place.w - 20, place.h / 4}, "NUMBER", kGold));
    return Composed(place.w, place.h, kClear, layers);
}

Maker LuckyHint(const Place& place)
{
    static const char* const kHints[9] = {"1-12", "13-24", "25-36", "1-18", "19-36", "EVEN", "ODD", "BLACK", "RED"};
    const int k = std::clamp(place.number, 0, 8);
    SDL_Color colour{static_cast<Uint8>(100 + 15 * k), 50, 150, 255};
    if (k == 7)
        colour = Colour(kWheelBlack);
    if (k == 8)
        colour = Colour(kWheelRed);
    // The lucky number stands over its right part.
    return Composed(place.w, place.h, kClear, {Fill({0, 20, 84, 115}, colour, kHints[k])});
}

// The disc's outer ring with a caption outside each of its ten percentages, turned as the
// percentage is: the label centres on the screen less the disc's place (33, 46), pushed 32 pixels
// further out from the disc's centre, which leaves the rim to the countdown ring.
Maker StatisticsRing(const Place& place)
{
    const SDL_Color ring = place.number == 37 ? SDL_Color{90, 40, 40, 255} : SDL_Color{40, 40, 90, 255};
    const struct
    {
        int x, y;
        double angle;
        const char* caption;
    } labels[] = {{93, 510, 269, "ZERO"},  {156, 289, 300, "RED"},    {383, 121, 340, "BLACK"}, {680, 147, 24, "EVEN"},
                  {888, 389, 72, "ODD"},   {868, 687, 115, "1-18"},   {640, 895, 159, "19-36"}, {392, 905, 194, "1st 12"},
                  {237, 823, 220, "2nd 12"}, {129, 682, 244, "3rd 12"}};
    std::vector<Layer> layers;
    const double cx = place.w / 2.0, cy = place.h / 2.0;
    for (const auto& label : labels)
    {
        const double dx = label.x - 33 - cx, dy = label.y - 46 - cy;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const double scale = (distance + 32.0) / distance;
        const int x = static_cast<int>(std::lround(cx + dx * scale)), y = static_cast<int>(std::lround(cy + dy * scale));
        layers.push_back(Text({x - 70, y - 12, 140, 24}, label.caption, kCaption, label.angle));
    }
    return Composed(place.w, place.h, ring, layers);
}

// The frame of the hot and cold numbers: a window for the camera at (159, 9), 587 x 444, and the
// two captions, under the hot column and over the cold one.
Maker HotColdFrame(const Place& place)
{
    return Composed(place.w, place.h, SDL_Color{0, 0, 90, 255},
                    {Fill({159, 9, 587, 444}, kClear), Text({2, 384, 150, 70}, "HOT", SDL_Color{255, 120, 60, 255}),
                     Text({748, 8, 155, 74}, "COLD", SDL_Color{110, 190, 255, 255})});
}

// ---- Atlases ----

// An atlas of frames drawn by `paint` (frame k onto its own part of the image), each of the
// rectangle `part` of the untrimmed place w x h; a frame whose part is empty is one clear pixel.
Maker DrawnAtlas(const std::string& imageFile, const Place& place, const std::vector<SDL_Rect>& parts,
                 const std::function<void(SDL_Surface*, int frame, SDL_Point offset)>& paint)
{
    SpriteAtlas atlas;
    atlas.imageFile = imageFile;
    int x = 0;
    for (size_t k = 0; k < parts.size(); ++k)
    {
        const SDL_Rect part = parts[k].w > 0 && parts[k].h > 0 ? parts[k] : SDL_Rect{0, 0, 1, 1};
        atlas.frames.push_back({SDL_Rect{x, 0, part.w, part.h}, kClear,
                                "oX=\"" + std::to_string(part.x) + "\" oY=\"" + std::to_string(part.y) + "\" oW=\"" +
                                    std::to_string(place.w) + "\" oH=\"" + std::to_string(place.h) + "\""});
        x += part.w;
        atlas.imageH = std::max(atlas.imageH, part.h);
    }
    atlas.imageW = x;
    return SpriteAtlasOver(atlas, Painted(atlas.imageW, atlas.imageH, [atlas, parts, paint](SDL_Surface* s) {
        for (size_t k = 0; k < parts.size(); ++k)
        {
            if (parts[k].w <= 0 || parts[k].h <= 0)
                continue;
            // Drawn in the place's coordinates, shifted to the frame's part of the image.
            const SDL_Point offset{atlas.frames[k].rect.x - parts[k].x, -parts[k].y};
            SDL_Rect clip = atlas.frames[k].rect;
            SDL_SetClipRect(s, &clip);
            paint(s, static_cast<int>(k), offset);
        }
        SDL_SetClipRect(s, nullptr);
    }));
}

// Shade within the frame's part only: Shade over the place's rectangle, moved by the offset.
void ShadeFrame(SDL_Surface* s, SDL_Point offset, SDL_Rect inPlace,
                const std::function<double(double x, double y, SDL_Color& c)>& at)
{
    SDL_Rect onImage{inPlace.x + offset.x, inPlace.y + offset.y, inPlace.w, inPlace.h};
    SDL_Rect clip;
    SDL_GetClipRect(s, &clip);
    SDL_Rect both;
    if (!SDL_IntersectRect(&onImage, &clip, &both))
        return;
    Shade(s, both, [&](double x, double y, SDL_Color& c) { return at(x - offset.x, y - offset.y, c); });
}

// The betting time left: a ring on the disc's rim that empties clockwise from the top, green while
// there is time, turning red as it runs out.
Maker CountdownRing(const Place& place)
{
    const double cx = place.w / 2.0, cy = place.h / 2.0;
    const double outer = std::min(cx, cy) - 2.0, inner = outer - 13.0;
    const int frames = place.frames;
    const auto leftOf = [frames](int k) { return frames > 1 ? 1.0 - static_cast<double>(k) / (frames - 1) : 1.0; };
    // The part of the place each frame's arc covers.
    std::vector<SDL_Rect> parts;
    for (int k = 0; k < frames; ++k)
    {
        const double left = leftOf(k);
        if (left <= 0.0)
        {
            parts.push_back({0, 0, 0, 0});
            continue;
        }
        double minX = cx, maxX = cx, minY = cy, maxY = cy;
        for (int step = 0; step <= 720; ++step)
        {
            // Clockwise from the top, the arc still left runs from (1 - left) of the turn to its end.
            const double turn = (1.0 - left) + left * step / 720.0;
            const double a = 2 * kPi * turn;
            for (double r : {inner, outer})
            {
                minX = std::min(minX, cx + r * std::sin(a));
                maxX = std::max(maxX, cx + r * std::sin(a));
                minY = std::min(minY, cy - r * std::cos(a));
                maxY = std::max(maxY, cy - r * std::cos(a));
            }
        }
        const int x0 = std::max(0, static_cast<int>(minX) - 2), y0 = std::max(0, static_cast<int>(minY) - 2);
        parts.push_back({x0, y0, std::min(place.w, static_cast<int>(maxX) + 3) - x0,
                         std::min(place.h, static_cast<int>(maxY) + 3) - y0});
    }
    return DrawnAtlas("Timer.png", place, parts, [=](SDL_Surface* s, int k, SDL_Point offset) {
        const double left = leftOf(k);
        const SDL_Color colour = left > 0.5 ? Mixed(SDL_Color{255, 220, 0, 255}, SDL_Color{40, 210, 80, 255}, (left - 0.5) * 2)
                                            : Mixed(SDL_Color{230, 40, 30, 255}, SDL_Color{255, 220, 0, 255}, left * 2);
        ShadeFrame(s, offset, {0, 0, place.w, place.h}, [&](double x, double y, SDL_Color& c) {
            c = colour;
            const double r = std::hypot(x - cx, y - cy);
            const double band = std::max(inner - r, r - outer);
            if (band > 1.0)
                return 0.0;
            // The angle clockwise from the top, as a part of the turn.
            double turn = std::atan2(x - cx, cy - y) / (2 * kPi);
            if (turn < 0)
                turn += 1.0;
            const double along = (turn - (1.0 - left)) * 2 * kPi * r; // pixels past the arc's start
            return std::min(Edge(band), Edge(-along));
        });
    });
}

// Flames rising along the foot of the hot numbers' side of the frame, under their caption; and
// a rim of frost on the top and right edges of the cold numbers' side, thicker at the corner. Both
// keep off the numbers, their counts and the camera's window; each frame moves them a little.
Maker HotOrCold(const Place& place, bool hot)
{
    const SDL_Rect area = hot ? SDL_Rect{0, 441, 158, 24} : SDL_Rect{746, 0, 160, 465};
    std::vector<SDL_Rect> parts(static_cast<size_t>(place.frames), area);
    const std::string image = hot ? "Hot.png" : "Cold.png";
    return DrawnAtlas(image, place, parts, [=](SDL_Surface* s, int k, SDL_Point offset) {
        const double phase = 2 * kPi * k / place.frames;
        ShadeFrame(s, offset, area, [&](double x, double y, SDL_Color& c) {
            if (hot)
            {
                // Tongues rising from the bottom edge, flickering with the frame.
                const double u = (x - area.x) / area.w, rise = (area.y + area.h - y) / area.h;
                const double height = 0.55 + 0.3 * std::sin(19 * u + phase) + 0.15 * std::sin(43 * u - 2 * phase);
                const double heat = std::clamp(1.0 - rise / std::max(0.05, height), 0.0, 1.0);
                c = Mixed(SDL_Color{200, 30, 0, 255}, SDL_Color{255, 230, 80, 255}, heat);
                return std::clamp(heat * 2.0, 0.0, 0.85);
            }
            const double fromTop = y - area.y, fromRight = area.x + area.w - x;
            const double reach = 6.0 + 5.0 * std::sin(phase + x * 0.11) * std::sin(y * 0.07);
            const double corner = std::max(0.0, 40.0 - std::hypot(fromTop, fromRight) / 4.0) / 4.0;
            if (std::min(fromTop, fromRight) < reach + corner)
            {
                c = SDL_Color{200, 235, 255, 255};
                return 0.75;
            }
            return 0.0;
        });
    });
}

// The width of VULDEK's jackpot panel: it ends where the hot and cold frame below it ends (x 1890),
// inside the screen; the rest of the place, which partly lies beyond the screen, stays clear.
int JackpotPanelWidth(const Place& place)
{
    return std::min(place.w, VuldekJackpotFieldShownWidth() - 30);
}

// The jackpot field: a dark panel with a gold border, a shine crossing it frame by frame.
Maker JackpotField(const Place& place)
{
    const int w = JackpotPanelWidth(place);
    std::vector<SDL_Rect> parts(static_cast<size_t>(place.frames), SDL_Rect{0, 0, w, place.h});
    return DrawnAtlas("BG.png", place, parts, [=](SDL_Surface* s, int k, SDL_Point offset) {
        const double shine = -0.3 + 1.6 * k / std::max(1, place.frames);
        ShadeFrame(s, offset, {0, 0, w, place.h}, [&](double x, double y, SDL_Color& c) {
            const double border = std::min({x, y, w - x, place.h - y});
            if (border < 6)
            {
                c = kGold;
                return 1.0;
            }
            const double u = x / w, v = y / place.h;
            c = Mixed(SDL_Color{40, 12, 60, 255}, SDL_Color{12, 6, 30, 255}, v);
            const double d = std::abs(u + 0.4 * v - shine);
            if (d < 0.08)
                c = Mixed(c, SDL_Color{90, 60, 120, 255}, 1.0 - d / 0.08);
            return 1.0;
        });
    });
}

// The jackpot's caption above the counters: frame 0 "JACKPOT", which the layout keeps as the
// field's title; the other frames announce a game of the level, pulsing.
Maker JackpotGame(const Place& place, const std::string& imageFile)
{
    const SDL_Rect band{(JackpotPanelWidth(place) - 800) / 2, 14, 800, 112};
    std::vector<SDL_Rect> parts(static_cast<size_t>(place.frames), band);
    const SDL_Color colour = place.level >= 0 ? kLevelColours[std::min(place.level, 2)] : kGold;
    const std::string announcement =
        place.level >= 0 ? std::string(kLevelNames[std::min(place.level, 2)]) + " JACKPOT GAME" : "JACKPOT GAME";
    return DrawnAtlas(imageFile, place, parts, [=](SDL_Surface* s, int k, SDL_Point offset) {
        const double pulse = k == 0 ? 0.0 : 0.5 + 0.5 * std::sin(2 * kPi * k / std::max(1, place.frames - 1));
        const SDL_Color plate = Mixed(SDL_Color{30, 10, 40, 255}, Mixed(colour, SDL_Color{0, 0, 0, 255}, 0.5), pulse);
        std::vector<Layer> layers;
        const SDL_Rect at{band.x + offset.x, band.y + offset.y, band.w, band.h};
        AddPlate(layers, at, k == 0 ? kGold : colour, plate, 4, k == 0 ? "JACKPOT" : announcement,
                 k == 0 ? kGold : Mixed(colour, kWhite, pulse * 0.6));
        DrawLayers(s, layers);
    });
}

// The jackpot-win presentation (1920 x 1080): a panel with its caption and a backdrop for the
// amount (written at (275, 485), 1355 x 277). The intro grows the panel in four steps, the loop
// changes the caption's colour.
Maker WinPresentation(const Place& place, bool intro)
{
    SpriteAtlas atlas;
    atlas.imageFile = intro ? "Intro4.png" : "Loop4.png";
    const int panels = intro ? 1 : 2;
    atlas.imageW = 1600 * panels;
    atlas.imageH = 900;
    for (int k = 0; k < place.frames; ++k)
        atlas.frames.push_back({SDL_Rect{1600 * (k % panels), 0, 1600, 900}, kClear,
                                "oX=\"160\" oY=\"90\" oW=\"" + std::to_string(place.w) + "\" oH=\"" +
                                    std::to_string(place.h) + "\""});
    const std::vector<SDL_Color> captions =
        intro ? std::vector<SDL_Color>{kGold} : std::vector<SDL_Color>{kGold, SDL_Color{255, 240, 160, 255}};
    std::vector<Layer> layers;
    for (size_t k = 0; k < captions.size(); ++k)
    {
        const int x = 1600 * static_cast<int>(k);
        layers.push_back(Fill({x, 0, 1600, 900}, SDL_Color{30, 10, 50, 240}));
        layers.push_back(Fill({x + 40, 60, 1520, 250}, SDL_Color{60, 20, 90, 255}, "JACKPOT WON", captions[k]));
        layers.push_back(Fill({x + 90, 380, 1420, 310}, SDL_Color{10, 5, 20, 255}));
    }
    return SpriteAtlasOver(atlas, Composed(atlas.imageW, atlas.imageH, kClear, layers));
}

// ---- Clips ----

// Under the jackpot win's caption and amount (white, at (240, 200) and (240, 400), 800 wide): a
// moving ground in the won level's colours, darker behind the texts, with the level's name on a
// plate above the caption and on a band below the amount.
Maker WinClip(const Place& place)
{
    static const char* const kGrounds[3] = {"c0=0x403008:c1=0xC09020:c2=0x201004",
                                            "c0=0x303844:c1=0xA8B0C0:c2=0x101418",
                                            "c0=0x401808:c1=0xB06030:c2=0x1C0A04"};
    const int level = std::clamp(place.level, 0, 2);
    return [place, level](const std::string& fullPath) {
        // The lettering, drawn here, laid over the ground by ffmpeg.
        const std::string lettering = fullPath + ".name.png";
        if (lettering.find_first_of("':,;[]\\=") != std::string::npos)
        {
            std::fprintf(stderr, "artwork: ffmpeg's filter cannot name the path %s\n", lettering.c_str());
            return false;
        }
        const SDL_Color colour = kLevelColours[level];
        const std::string name = kLevelNames[level];
        std::vector<Layer> layers;
        AddPlate(layers, {390, 30, 500, 140}, colour, SDL_Color{24, 16, 8, 255}, 5, name, colour);
        layers.push_back(Fill({200, 590, 880, 80}, colour, name + " JACKPOT", kDarkText));
        if (!Composed(place.w, place.h, kClear, layers)(lettering))
            return false;
        const std::string size = std::to_string(place.w) + ":" + std::to_string(place.h);
        const bool made =
            FfmpegClip(place.w, place.h,
                       {"-f", "lavfi", "-i",
                        "gradients=s=" + std::to_string(place.w / 4) + "x" + std::to_string(place.h / 4) + ":" +
                            kGrounds[level] + ":n=3:speed=0.02:r=25"},
                       "movie=" + lettering + "[name];[in]scale=" + size +
                           ",drawbox=x=200:y=180:w=880:h=385:color=black@0.55:t=fill[ground];[ground][name]overlay=0:0",
                       4)(fullPath);
        std::remove(lettering.c_str());
        return made;
    };
}

// The wheel spinning: the wheel's numbers in their order and colours pass by.
Maker RollClip(const Place& place)
{
    static const int kWheelOrder[37] = {0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6,  27, 13, 36, 11, 30, 8,  23, 10,
                                        5,  24, 16, 33, 1,  20, 14, 31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};
    const int tile = place.h * 3 / 4, period = 37 * tile;
    return [place, tile, period](const std::string& fullPath) {
        // The strip of tiles, once round the wheel and a screen's width again, beside the clip.
        const std::string strip = fullPath + ".strip.png";
        const int stripW = period + place.w;
        std::vector<Layer> layers;
        for (int x = 0, i = 0; x < stripW; x += tile, ++i)
        {
            const int n = kWheelOrder[i % 37];
            AddPlate(layers, {x, (place.h - tile) / 2, tile, tile}, kGold, Colour(WheelColour(n)), 3, NumberText(n));
        }
        if (!Composed(stripW, place.h, SDL_Color{12, 40, 20, 255}, layers)(strip))
            return false;
        const std::string pixelsPerSecond = std::to_string(tile * 6);
        const bool made = FfmpegClip(place.w, place.h, {"-loop", "1", "-framerate", "25", "-i", strip},
                                     "crop=" + std::to_string(place.w) + ":" + std::to_string(place.h) + ":x='mod(t*" +
                                         pixelsPerSecond + "," + std::to_string(period) + ")':y=0",
                                     15)(fullPath);
        std::remove(strip.c_str());
        return made;
    };
}

} // namespace

Maker HallMaker(const Place& place, const std::string& folder)
{
    EditionLook look = LookOf(folder);
    look.twoScreenSizes = FolderServesTwoScreenSizes(place.layout, folder);
    const std::string file = place.path.substr(place.path.rfind('/') + 1);
    const std::string image = file.substr(0, file.rfind('.')) + ".png";
    switch (place.shows)
    {
    case Shows::Background: return Background(place, look);
    case Shows::Logo: return Logo(place, look);
    case Shows::ErrorScreen: return ErrorScreen(place);
    case Shows::Number: return NumberTile(place);
    case Shows::ResultNumber: return ResultTile(place);
    case Shows::NumberGround: return NumberGround(place);
    case Shows::BetsOpen: return BetsBanner(place, true);
    case Shows::BetsClosed: return BetsBanner(place, false);
    case Shows::DigitStrip: return DigitStripOf(place);
    case Shows::Dot: return SeparatorOf(place, ".");
    case Shows::Comma: return SeparatorOf(place, ",");
    case Shows::CurrencySign: return CurrencySignOf(place);
    case Shows::LevelSelector: return LevelSelector(place);
    case Shows::LuckyFrame: return LuckyFrame(place);
    case Shows::WinClip: return WinClip(place);
    case Shows::RollClip: return RollClip(place);
    case Shows::CountdownRing: return CountdownRing(place);
    case Shows::HotFlames: return HotOrCold(place, true);
    case Shows::ColdFrost: return HotOrCold(place, false);
    case Shows::JackpotField: return JackpotField(place);
    case Shows::JackpotGame: return JackpotGame(place, image);
    case Shows::WinIntro: return WinPresentation(place, true);
    case Shows::WinLoop: return WinPresentation(place, false);
    case Shows::StatisticsRing: return StatisticsRing(place);
    case Shows::HotColdFrame: return HotColdFrame(place);
    case Shows::LuckyHint: return LuckyHint(place);
    }
    return Picture(place.w, place.h, kClear);
}

namespace
{

// A copy of a file written earlier in the same run; both paths relative to the output folder.
Maker CopyOfEarlier(const std::string& source, const std::string& target)
{
    return [source, target](const std::string& fullPath) {
        const std::string output = fullPath.substr(0, fullPath.size() - target.size());
        return CopyOf(output + source)(fullPath);
    };
}

} // namespace

std::vector<Entry> HallArtwork()
{
    std::vector<Entry> entries;
    // A level's jackpot-win clip is the same on every screen of 1280 x 720: made once, then copied.
    std::string winClips[3];
    for (const std::string& layout : Layouts())
        for (const std::string& folder : LayoutFolders(layout))
            for (const Place& place : PlacesOf(layout))
            {
                const std::string path = folder + place.path;
                std::string* winClip =
                    place.shows == Shows::WinClip ? &winClips[std::clamp(place.level, 0, 2)] : nullptr;
                if (winClip && !winClip->empty())
                    entries.push_back({path, CopyOfEarlier(*winClip, path)});
                else
                    entries.push_back({path, HallMaker(place, folder)});
                if (winClip && winClip->empty())
                    *winClip = path;
            }
    return entries;
}

std::vector<Entry> HallCurrencySigns()
{
    std::vector<Entry> entries;
    for (const std::string& layout : Layouts())
        for (const std::string& folder : LayoutFolders(layout))
            for (const Place& place : PlacesOf(layout))
                if (place.shows == Shows::CurrencySign)
                    entries.push_back({folder + place.path, HallMaker(place, folder)});
    return entries;
}

} // namespace artwork
