#pragma once
// Limits on a controller's reply, checked on the raw bytes before the XML-RPC library parses them.
// The library's parser is recursive and keeps whatever it is sent, so a body that is too large or
// nested too deeply is refused here and the exchange counts as failed.

#include <cstddef>
#include <string>

namespace cvclientdrv
{

// The largest replies a controller sends are a script's output and its log history: tens of
// kilobytes. A game-state reply is under 4 KB. 1 MiB leaves room for both and keeps a hostile body
// from filling the memory or the worker's time.
static const size_t MAX_REPLY_BODY_BYTES = 1024 * 1024;
// An HTTP reply header is a few lines; anything longer is not a controller talking.
static const size_t MAX_REPLY_HEADER_BYTES = 16 * 1024;
// The deepest reply (the stake tables: response, params, param, value, array, data, value, struct,
// member, value, array, data, value, int) has 14 nested elements. The library parses one level per
// stack frame, so the limit keeps the worker's stack safe with room to spare.
static const int MAX_REPLY_NESTING = 32;
// Texts of the game state (file names, jackpot states) are stored at most this long: a file name
// is never longer than the system's longest path.
static const size_t MAX_STORED_TEXT_BYTES = 4096;

// Why a reply was refused before it was decoded.
struct TReplyRefusal
{
    enum Kind
    {
        NONE,
        HEADER_TOO_LARGE,   // Measure: bytes of header read
        BAD_STATUS,         // not an HTTP 200 reply; Measure: the status code (0 when unreadable)
        BAD_LENGTH,         // Content-Length missing or unreadable
        BODY_TOO_LARGE,     // Measure: bytes announced or received
        TOO_DEEP,           // Measure: nesting depth reached
        MALFORMED,          // tags that do not nest, or a body the library could not parse
        WRONG_SHAPE         // parsed, but not the reply that the call expects
    };
    Kind What = NONE;
    size_t Measure = 0;

    explicit operator bool() const { return What != NONE; }
    // A log text with the size or depth seen; never any of the body.
    std::string Describe() const;
};

// Checks a reply body's size and element nesting. Tags that close an element other than the one
// open are refused too: the controller's replies are well-formed.
TReplyRefusal CheckReplyBody(const std::string& body);

// Cuts a text to MAX_STORED_TEXT_BYTES without splitting a UTF-8 character.
std::string BoundedText(const std::string& text);

} // namespace cvclientdrv
