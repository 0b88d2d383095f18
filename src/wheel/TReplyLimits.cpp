/*
 * Screens a raw reply body before the library's recursive parser sees it, and shortens texts for
 * storage. CheckReplyBody tests the size first, then makes one forward pass over the tags, keeping
 * the names of the open elements in a vector, so deep nesting costs no stack here. The first
 * refusal is kept in mRefusal and ends the pass.
 */
#include "TReplyLimits.h"

#include <cstring>
#include <vector>

namespace cvclientdrv
{

namespace
{
// A slash or blank ends a name too, so "</value >" still closes "<value>" and attributes play no
// part in the match.
bool EndsName(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// Position after the end marker that follows `from`, or npos.
size_t After(const std::string& text, size_t from, const char* marker)
{
    const size_t at = text.find(marker, from);
    return at == std::string::npos ? at : at + std::strlen(marker);
}

// Walks the tags of a body, keeping the open elements; stops at the first fault.
class TTagWalk
{
public:
    explicit TTagWalk(const std::string& body) : mBody(body) {}

    TReplyRefusal Run()
    {
        size_t i = 0;
        while ((i = mBody.find('<', i)) != std::string::npos)
        {
            // Tag returns a position beyond the one it was given, so the loop always moves
            // forward.
            i = Tag(i);
            if (mRefusal)
                return mRefusal;
        }
        // Elements still open at the end mean a body that was cut short, such as "<a><b></b>".
        if (!mOpen.empty())
            Refuse(TReplyRefusal::MALFORMED, 0);
        return mRefusal;
    }

private:
    // Handles the tag at `at`; the position after it.
    size_t Tag(size_t at)
    {
        // A '<' as the last byte gives '\0' and goes to Open, which finds no '>' and so ends as
        // MALFORMED.
        const char next = at + 1 < mBody.size() ? mBody[at + 1] : '\0';
        size_t end;
        // Comments and CDATA must be tested before the plain '!' case: their content may hold '>'
        // or whole tags, which must not be taken for the end or counted as elements.
        if (next == '?')
            end = After(mBody, at, "?>");
        else if (mBody.compare(at, 4, "<!--") == 0)
            end = After(mBody, at, "-->");
        else if (mBody.compare(at, 9, "<![CDATA[") == 0)
            end = After(mBody, at, "]]>");
        else if (next == '!')
            end = After(mBody, at, ">");
        else if (next == '/')
            end = Close(at);
        else
            end = Open(at);
        // npos means that the end marker is missing. Open and Close return the body size after
        // their own refusal, so a TOO_DEEP is not overwritten here.
        if (end == std::string::npos)
            return Refuse(TReplyRefusal::MALFORMED, 0);
        return end;
    }

    size_t Open(size_t at)
    {
        const size_t end = mBody.find('>', at);
        if (end == std::string::npos)
            return end;
        // It never goes on the stack, so it needs no closing tag and does not count towards the
        // depth.
        if (mBody[end - 1] == '/')
            return end + 1;   // an empty element
        // Tested before the push: with 32 elements open, the next one is refused with a measure of
        // 33.
        if (mOpen.size() >= static_cast<size_t>(MAX_REPLY_NESTING))
            return Refuse(TReplyRefusal::TOO_DEEP, mOpen.size() + 1);
        mOpen.push_back(Name(at + 1));
        return end + 1;
    }

    size_t Close(size_t at)
    {
        const size_t end = mBody.find('>', at);
        if (end == std::string::npos)
            return end;
        // The empty test comes first because back() needs an element. Names are compared exactly,
        // including case.
        if (mOpen.empty() || Name(at + 2) != mOpen.back())
            return Refuse(TReplyRefusal::MALFORMED, 0);
        mOpen.pop_back();
        return end + 1;
    }

    std::string Name(size_t from) const
    {
        size_t to = from;
        while (to < mBody.size() && !EndsName(mBody[to]))
            ++to;
        return mBody.substr(from, to - from);
    }

    size_t Refuse(TReplyRefusal::Kind kind, size_t measure)
    {
        mRefusal.What = kind;
        mRefusal.Measure = measure;
        // Any position would do except npos, which Tag would turn into MALFORMED.
        return mBody.size();
    }

    // Only a reference, so the body must outlive the walk.
    const std::string& mBody;
    std::vector<std::string> mOpen;
    TReplyRefusal mRefusal;
};
} // namespace

std::string TReplyRefusal::Describe() const
{
    switch (What)
    {
    case HEADER_TOO_LARGE:
        return "reply header over " + std::to_string(MAX_REPLY_HEADER_BYTES) + " bytes (" + std::to_string(Measure) +
               " read)";
    case BAD_STATUS:
        return "HTTP status " + std::to_string(Measure) + " instead of 200";
    case BAD_LENGTH:
        return "reply without a usable Content-Length";
    case BODY_TOO_LARGE:
        return "reply body of " + std::to_string(Measure) + " bytes (limit " + std::to_string(MAX_REPLY_BODY_BYTES) +
               ")";
    case TOO_DEEP:
        return "reply nested " + std::to_string(Measure) + " levels deep (limit " + std::to_string(MAX_REPLY_NESTING) +
               ")";
    case MALFORMED:
        return "reply that is not well-formed XML-RPC";
    case WRONG_SHAPE:
        return "reply of the wrong shape";
    default:
        return "no refusal";
    }
}

TReplyRefusal CheckReplyBody(const std::string& body)
{
    if (body.size() > MAX_REPLY_BODY_BYTES)
        return TReplyRefusal{TReplyRefusal::BODY_TOO_LARGE, body.size()};
    return TTagWalk(body).Run();
}

std::string BoundedText(const std::string& text)
{
    if (text.size() <= MAX_STORED_TEXT_BYTES)
        return text;
    // text[cut] is the first byte dropped. If a three-byte character starts at 4095, text[4096] is
    // a continuation byte, cut steps back to 4095 and the whole character is left out.
    size_t cut = MAX_STORED_TEXT_BYTES;
    // Back over continuation bytes (10xxxxxx) so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace cvclientdrv
