// The limits a reply body is held to before the XML-RPC library parses it, and the parse of a body
// through the connection's own checks.

#include "TGuardedRpcClient.h"
#include "TReplyLimits.h"

#include <gtest/gtest.h>

using cvclientdrv::CheckReplyBody;
using cvclientdrv::TGuardedRpcClient;
using cvclientdrv::TReplyRefusal;
using XmlRpc::XmlRpcValue;

namespace
{
// Zero or fewer repetitions give an empty string, so Nested(0) would be a plain reply around one
// int.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Puts three open elements around the value: methodResponse, params and param. The XML declaration
// is not an element and adds no nesting.
std::string Response(const std::string& valueXml)
{
    return "<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>" + valueXml +
           "</param></params></methodResponse>\r\n";
}

// Arrays nested `levels` deep around one int.
std::string Nested(int levels)
{
    // Each level opens three elements and the innermost value two more, so the depth is 3 + 3 *
    // levels + 2. Nine levels give 32, which is still allowed; ten give 35. The closing tags are
    // repeated in reverse order so that the body is well formed.
    return Response(Repeat("<value><array><data>", levels) + "<value><i4>1</i4></value>" +
                    Repeat("</data></array></value>", levels));
}
} // namespace

TEST(CheckReplyBody, RefusesTooLargeTooDeepAndBadlyNestedBodies)
{
    // methodResponse, params, param, then value/array/data per level, then value, i4.
    const int deepestAllowed = (cvclientdrv::MAX_REPLY_NESTING - 5) / 3;
    // Some rows break two rules at once and so fix which refusal wins. Nested(100000) is also far
    // too deep but is refused for its size, and the unclosed body is refused for its depth before
    // its lack of closing tags counts.
    struct Case
    {
        const char* What;
        std::string Body;
        TReplyRefusal::Kind Expected;
        // Depends on the kind: the body's size in bytes for BODY_TOO_LARGE, the depth reached for
        // TOO_DEEP, and 0 for NONE and MALFORMED.
        size_t Measure;
    } const cases[] = {
        {"a plain reply", Response("<value><i4>7</i4></value>"), TReplyRefusal::NONE, 0},
        {"a fault", "<methodResponse><fault><value><struct><member><name>faultCode</name><value><i4>4</i4></value>"
                    "</member></struct></value></fault></methodResponse>",
         TReplyRefusal::NONE, 0},
        {"declarations, comments, empty elements and CDATA",
         "<?xml version=\"1.0\"?><!-- <a> --><methodResponse><params><param><value><string><![CDATA[</x>]]>"
         "</string></value><value/></param></params></methodResponse>",
         TReplyRefusal::NONE, 0},
        {"as deep as allowed", Nested(deepestAllowed), TReplyRefusal::NONE, 0},
        {"one level deeper", Nested(deepestAllowed + 1), TReplyRefusal::TOO_DEEP,
         static_cast<size_t>(cvclientdrv::MAX_REPLY_NESTING) + 1},
        {"20,000 levels within the size limit", Nested(20000), TReplyRefusal::TOO_DEEP,
         static_cast<size_t>(cvclientdrv::MAX_REPLY_NESTING) + 1},
        {"100,000 levels (4 MB)", Nested(100000), TReplyRefusal::BODY_TOO_LARGE, Nested(100000).size()},
        {"deep but unclosed", Repeat("<value><array><data>", 20000), TReplyRefusal::TOO_DEEP,
         static_cast<size_t>(cvclientdrv::MAX_REPLY_NESTING) + 1},
        {"one byte over the size limit", std::string(cvclientdrv::MAX_REPLY_BODY_BYTES + 1, ' '),
         TReplyRefusal::BODY_TOO_LARGE, cvclientdrv::MAX_REPLY_BODY_BYTES + 1},
        {"a close tag of another element", Response("<value><i4>7</value></i4>"), TReplyRefusal::MALFORMED, 0},
        {"close tags that close nothing", "</value></value>" + Nested(3), TReplyRefusal::MALFORMED, 0},
        {"an element left open", "<methodResponse><params>", TReplyRefusal::MALFORMED, 0},
        {"a tag without its end", "<methodResponse", TReplyRefusal::MALFORMED, 0},
    };
    for (const Case& c : cases)
    {
        const TReplyRefusal r = CheckReplyBody(c.Body);
        EXPECT_EQ(r.What, c.Expected) << c.What;
        // For depth this is the limit plus one however deep the body goes: counting ends at the
        // first element beyond the limit.
        EXPECT_EQ(r.Measure, c.Measure) << c.What;
    }
}

TEST(CheckReplyBody, RefusalsDescribeWhatWasSeenWithoutTheBody)
{
    // At 43 bytes a level this body is about 860,000 bytes, below the 1048576 limit, so it is
    // refused for depth. The text says 33, not the full depth.
    EXPECT_EQ(CheckReplyBody(Nested(20000)).Describe(), "reply nested 33 levels deep (limit 32)");
    // Built by hand as kind and measure, which tests the wording without a body of that size.
    EXPECT_EQ((TReplyRefusal{TReplyRefusal::BODY_TOO_LARGE, 7500138}).Describe(),
              "reply body of 7500138 bytes (limit 1048576)");
    EXPECT_EQ((TReplyRefusal{TReplyRefusal::BAD_STATUS, 500}).Describe(), "HTTP status 500 instead of 200");
}

TEST(ParseBody, ParsesRepliesAndFaultsAndRefusesTheRestUnparsed)
{
    XmlRpcValue value;
    // Starts as true so that the check below proves a normal reply clears it.
    bool fault = true;
    TReplyRefusal why;
    ASSERT_TRUE(TGuardedRpcClient::ParseBody(Response("<value><array><data><value><i4>3</i4></value></data></array>"
                                                      "</value>"),
                                             value, fault, why));
    EXPECT_FALSE(fault);
    // Must hold before the value is indexed, so a failure ends the test here.
    ASSERT_EQ(value.getType(), XmlRpcValue::TypeArray);
    EXPECT_EQ(static_cast<int>(value[0]), 3);

    // Reuses value and fault from the first parse, so the old results have to be replaced.
    ASSERT_TRUE(TGuardedRpcClient::ParseBody(
        "<methodResponse><fault><value><struct><member><name>faultCode</name><value><i4>4</i4></value></member>"
        "<member><name>faultString</name><value>no</value></member></struct></value></fault></methodResponse>",
        value, fault, why));
    EXPECT_TRUE(fault);

    // Never handed to the library: it would recurse once per level on the worker's stack.
    EXPECT_FALSE(TGuardedRpcClient::ParseBody(Nested(20000), value, fault, why));
    EXPECT_EQ(why.What, TReplyRefusal::TOO_DEEP);

    // The refusal still holds TOO_DEEP from the call before, so MALFORMED shows that it is set
    // anew.
    EXPECT_FALSE(TGuardedRpcClient::ParseBody("no xml at all", value, fault, why));
    EXPECT_EQ(why.What, TReplyRefusal::MALFORMED);
}

TEST(BoundedText, CutsLongTextsBetweenCharacters)
{
    EXPECT_EQ(cvclientdrv::BoundedText("short"), "short");
    const std::string exact(cvclientdrv::MAX_STORED_TEXT_BYTES, 'a');
    EXPECT_EQ(cvclientdrv::BoundedText(exact), exact);
    // One byte over the limit loses just that byte.
    EXPECT_EQ(cvclientdrv::BoundedText(exact + "b"), exact);
    // A three-byte character that would be cut in two is left out whole.
    const std::string text = std::string(cvclientdrv::MAX_STORED_TEXT_BYTES - 2, 'a') + "\xe2\x82\xac" + "tail";
    // With a limit of N the text starts with N - 2 letters, and the character fills bytes N - 1 to
    // N + 1. A plain cut at N would keep two of its three bytes, so the result ends two bytes
    // short of the limit.
    EXPECT_EQ(cvclientdrv::BoundedText(text), std::string(cvclientdrv::MAX_STORED_TEXT_BYTES - 2, 'a'));
}
