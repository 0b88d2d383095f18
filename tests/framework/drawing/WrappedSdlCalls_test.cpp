// Every SDL call of the program that draws, changes render state or changes a texture's pixels must
// reach the frame recorder through the linker's wrap list (src/CMakeLists.txt): one that does not
// runs at once, under the calls the recorder holds back, and draws out of order without a sign.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The build defines KIVRA_SOURCE_DIR as the root of the source tree. The tests read the files
// under its src folder when they run, so they judge the text of the sources and not the linked
// program.
const fs::path kSourceDir = KIVRA_SOURCE_DIR;

// Calls of the watched families the recorder need not see, and why.
const std::map<std::string, std::string> kUnwrappedAllowed = {
    {"SDL_RenderGetClipRect", "getter"},
    {"SDL_RenderGetScale", "getter"},
    {"SDL_RenderGetViewport", "getter"},
    {"SDL_RenderGetWindow", "getter"},
    {"SDL_RenderIsClipEnabled", "getter"},
    {"SDL_RenderFlush", "hands over what was drawn, draws nothing"},
    {"SDL_RenderPresent", "shows a frame after the recording has ended"},
    {"SDL_SetRenderDrawColor", "read when a clear is kept; other drawing runs at once"},
    {"SDL_SetRenderDrawBlendMode", "used only by drawing that runs at once"},
    {"SDL_SetTextureAlphaMod", "read when a copy is kept"},
    {"SDL_SetTextureBlendMode", "read when a copy is kept"},
    {"SDL_SetTextureColorMod", "read when a copy is kept"},
};

// A file that cannot be opened gives an empty text and no error. The callers notice this only by
// what they then fail to find in it.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in the set(kivra_recorded_sdl_calls ...) list.
std::set<std::string> WrapList(const std::string& cmake)
{
    std::set<std::string> names;
    std::smatch list;
    // The class [^)] also matches line breaks, so the list may span many lines, but it ends at the
    // first closing parenthesis: none may stand inside it, not even in a comment. Without a match
    // the set stays empty.
    if (!std::regex_search(cmake, list, std::regex(R"(set\(kivra_recorded_sdl_calls([^)]*)\))")))
        return names;
    // The iterator keeps pointers into the text and to the expression, so both are named objects
    // that outlive the loop.
    const std::string body = list[1];
    const std::regex name(R"(\bSDL_\w+)");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), name); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

bool IdentifierChar(char c)
{
    // The cast matters because isalnum is undefined for negative values, which a plain char holds
    // for bytes above 127 where it is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the SDL function draws, changes render state or changes a texture.
bool Watched(const std::string& name)
{
    // The whole name must match, so SDL_GetRendererOutputSize stays out although it contains
    // "Render". The type SDL_Renderer does match, as "Render" followed by "er"; WatchedCalls drops
    // it because no parenthesis follows.
    static const std::regex family(R"(SDL_(Render\w+|SetRender\w+|GetRenderTarget|SetTexture\w+|Update\w*Texture|)"
                                   R"(LockTexture\w*|UnlockTexture|CreateTexture\w*|DestroyTexture|DestroyRenderer))");
    return std::regex_match(name, family);
}

// The calls of the watched families in C++ text, line comments left out.
std::set<std::string> WatchedCalls(const std::string& source)
{
    std::set<std::string> names;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line))
    {
        // Without a "//" find gives npos, and substr then keeps the whole line.
        const std::string code = line.substr(0, line.find("//"));
        for (size_t at = code.find("SDL_"); at != std::string::npos; at = code.find("SDL_", at + 1))
        {
            // "SDL_" in the middle of a longer identifier is no call of SDL: in
            // __real_SDL_RenderClear an underscore precedes it, and the name is skipped.
            if (at > 0 && IdentifierChar(code[at - 1]))
                continue;
            size_t end = at;
            while (end < code.size() && IdentifierChar(code[end]))
                ++end;
            // A call is a name followed by an opening parenthesis, with only blanks or tabs
            // between them, on the same line. In "SDL_UpdateNVTexture (" the blank is stepped
            // over; in "SDL_Renderer* renderer" the next character is '*', so nothing is added.
            const size_t open = code.find_first_not_of(" \t", end);
            const std::string name = code.substr(at, end - at);
            if (open != std::string::npos && code[open] == '(' && Watched(name))
                names.insert(name);
        }
    }
    return names;
}

// Each watched call in src/ with the first file that makes it.
std::map<std::string, fs::path> WatchedCallsInSources()
{
    std::map<std::string, fs::path> calls;
    // A missing src folder makes the iterator throw, which fails the test.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSourceDir / "src"))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        for (const std::string& name : WatchedCalls(ReadFile(entry.path())))
            calls.emplace(name, entry.path().lexically_relative(kSourceDir));
    }
    return calls;
}
} // namespace

TEST(WrappedSdlCallsTest, FindsCallsButNotTypesOrComments)
{
    struct Case
    {
        const char* text;
        std::set<std::string> found;
    };
    // Covered in turn: a plain call, a blank before the parenthesis, type names that begin like
    // watched calls, a commented call, a longer identifier ending in a watched name, and a getter
    // outside the families.
    const Case cases[] = {
        {"SDL_RenderGeometryRaw(renderer, texture, xy, 8, colors, 4, uv, 8, 4, nullptr, 0, 0);",
         {"SDL_RenderGeometryRaw"}},
        {"if (SDL_UpdateNVTexture (texture, nullptr, y, 64, uv, 64) == 0)", {"SDL_UpdateNVTexture"}},
        {"SDL_Renderer* renderer = nullptr; SDL_RendererFlip flip = SDL_FLIP_NONE;", {}},
        {"// SDL_RenderCopyF(renderer, texture, nullptr, nullptr);", {}},
        {"int __real_SDL_RenderClear(SDL_Renderer* renderer);", {}},
        {"SDL_GetRendererOutputSize(renderer, &w, &h);", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, WatchedCalls(c.text)) << c.text;
}

TEST(WrappedSdlCallsTest, EverySourceCallIsWrappedOrAllowed)
{
    const std::set<std::string> wrapped = WrapList(ReadFile(kSourceDir / "src" / "CMakeLists.txt"));
    // SDL_RenderCopy serves as proof that the list was read. Removing it from the wrap list means
    // choosing another name here.
    ASSERT_TRUE(wrapped.count("SDL_RenderCopy")) << "the wrap list was not found in src/CMakeLists.txt";
    const std::map<std::string, fs::path> calls = WatchedCallsInSources();
    // With no sources read the loop below would have nothing to check and the test would pass, so
    // this must stop it first.
    ASSERT_TRUE(calls.count("SDL_RenderCopy")) << "no source was read from " << kSourceDir;

    for (const auto& [name, file] : calls)
        EXPECT_TRUE(wrapped.count(name) || kUnwrappedAllowed.count(name))
            << name << " (" << file.string() << ") reaches SDL past the frame recorder: add it to "
            << "kivra_recorded_sdl_calls in src/CMakeLists.txt and give it a wrapper in "
            << "src/framework/drawing/TFrameRecorderCalls.cpp";
}

TEST(WrappedSdlCallsTest, AllowedCallsAreNotWrapped)
{
    // Keeps the exceptions from outliving their reason: once a call gets a wrapper, its entry
    // above must go. An unread wrap list would pass here, and it is the test before this one that
    // fails then.
    const std::set<std::string> wrapped = WrapList(ReadFile(kSourceDir / "src" / "CMakeLists.txt"));
    for (const auto& entry : kUnwrappedAllowed)
        EXPECT_FALSE(wrapped.count(entry.first)) << entry.first << " is wrapped: it needs no exception";
}
