// The built-in texts of language 22, checked without a database: where they go, what they may hold.

#include <gtest/gtest.h>

#include "TLangMessages.h"

#include <utility>
#include <vector>

namespace
{

// Adds descriptors by hand, applies the built-in Romanian rows with InsertRomanian and reads them
// back through the descriptor of language 22. That descriptor has to be added first, because
// InsertRomanian returns -1 without it. One test scans the message numbers and judges the rows
// found with Allowed and IsUtf8; the others compare single texts, later replacements and the case
// without language 22. Each test builds its own TLangMessages.
const int ROMANIAN = 22;
const int HIGHEST_NUMBER = 2000;

// The message numbers a built-in row may have, as inclusive ranges.
const std::vector<std::pair<int, int>> ALLOWED_NUMBERS = {
    {0, 0},       {10, 10},     {20, 24},     {30, 31},     {40, 40},     {51, 53},     {61, 62},
    {65, 68},     {71, 71},     {73, 73},     {81, 90},     {100, 103},   {106, 106},   {110, 110},
    {120, 121},   {201, 214},   {218, 224},   {308, 308},   {351, 351},   {501, 502},   {601, 604},
    {607, 613},   {616, 626},   {628, 645},   {655, 699},   {701, 725},   {727, 727},   {734, 734},
    {738, 771},   {778, 792},   {794, 799},   {801, 823},   {901, 916},   {918, 944},   {1001, 1016},
    {1503, 1508}, {1510, 1540}, {1542, 1564}, {1566, 1612}, {1615, 1698}, {1701, 1736}, {1741, 1747},
    {1750, 1751}, {1753, 1767}, {1769, 1770}, {1772, 1791}, {1901, 1905},
};

// Both ends of a range count: 20 and 24 pass through {20, 24}, while 25 gives false. A new
// built-in row outside the ranges needs an entry in the list, or the scan below fails.
bool Allowed(int number)
{
    for (const auto& range : ALLOWED_NUMBERS)
        if (number >= range.first && number <= range.second)
            return true;
    return false;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text)
{
    size_t k = 0;
    while (k < text.size()) {
        // Where char is signed, a byte such as 0xC8 would be negative and pass for ASCII in the
        // next test, hence the unsigned copy.
        const unsigned char lead = text[k];
        int follow = 0;
        unsigned int code = 0;
        if (lead < 0x80) {
            ++k;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            follow = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            follow = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            follow = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // k + follow is the index of the last byte needed, so a text cut off inside a character is
        // refused before the loop reads past its end.
        if (k + follow >= text.size())
            return false;
        for (int f = 1; f <= follow; ++f) {
            const unsigned char next = text[k + f];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by follow. C8 99 decodes to 0x08 << 6 | 0x19 = 0x219 and passes; C0 80 decodes
        // to 0, below 0x80, and is refused as overlong.
        const unsigned int smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[follow] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        k += follow + 1;
    }
    return true;
}

} // namespace

TEST(BuiltInTexts, GoIntoLanguage22WithinTheirNumbersAndLimits)
{
    TLangMessages module;
    module.AddDescriptor(TLangDescriptor::ENGLISH, "English");
    module.AddDescriptor(ROMANIAN, "Română");
    ASSERT_EQ(module.InsertRomanian(), 0);

    EXPECT_EQ(module.GetDescriptor(TLangDescriptor::ENGLISH)->MessageCount(), 0u);
    TLangDescriptor* romanian = module.GetDescriptor(ROMANIAN);
    size_t found = 0;
    // A row outside the scanned numbers is not counted in found and shows up below as a difference
    // from MessageCount.
    for (int number = -1; number <= HIGHEST_NUMBER; ++number) {
        TLangMessage row;
        if (!romanian->FindMessage(number, row))
            continue;
        ++found;
        SCOPED_TRACE("message " + std::to_string(number));
        EXPECT_TRUE(Allowed(number));
        EXPECT_EQ(row.LangMessageSUB_ID, 0);
        EXPECT_FALSE(row.Message.empty());
        EXPECT_LE(row.Message.size(), 112u);
        EXPECT_TRUE(IsUtf8(row.Message));
        EXPECT_NE(row.Message, "?"); // would read as missing
    }
    EXPECT_EQ(found, romanian->MessageCount());
    // The currency and the caption are the module's own.
    TLangMessage row;
    EXPECT_FALSE(romanian->FindMessage(2, row));
    EXPECT_FALSE(romanian->FindMessage(3, row));
}

// A hex escape swallows every hex digit that follows it, so a new case whose next letter is a to f
// must split the string there.
TEST(BuiltInTexts, KeepTheirDiacritics)
{
    TLangMessages module;
    module.AddDescriptor(ROMANIAN, "Română");
    ASSERT_EQ(module.InsertRomanian(), 0);
    TLangDescriptor* romanian = module.GetDescriptor(ROMANIAN);

    // Comma-below s and t, a-breve, a-circumflex, spelled out as bytes.
    const std::vector<std::pair<int, std::string>> cases = {
        {1550, "Ro\xC8\x99u"},
        {0, "Jocul este \xC3\xAEntrerupt. V\xC4\x83 rug\xC4\x83m s\xC4\x83 a\xC8\x99tepta\xC8\x9Bi."},
        {110, "Joc terminat. Se efectueaza Plata c\xC3\xA2\xC8\x99tigurilor..."},
        {90, "V\xC4\x83 rug\xC4\x83m s\xC4\x83 ap\xC4\x83sa\xC8\x9Bi butonul 'Continua' din meniul de operator"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(romanian->GetMessage(c.first), c.second) << "message " << c.first;
}

TEST(BuiltInTexts, AreReplacedByLaterTextsAndKeepOtherLanguagesApart)
{
    TLangMessages module;
    module.AddDescriptor(TLangDescriptor::ENGLISH, "English");
    module.AddDescriptor(ROMANIAN, "Română");
    TLangDescriptor* romanian = module.GetDescriptor(ROMANIAN);
    ASSERT_EQ(module.InsertRomanian(), 0);
    // Taken before 1526 is replaced: the later count stays equal because 1526 is already a
    // built-in row.
    const size_t builtIn = romanian->MessageCount();

    // A database text read afterwards wins; applying the table again changes nothing in the count.
    romanian->AddLangMessage(1526, 7, "Miza minima");
    EXPECT_EQ(romanian->GetMessage(1526), "Miza minima");
    ASSERT_EQ(module.InsertRomanian(), 0);
    EXPECT_EQ(romanian->MessageCount(), builtIn);
    // Found in Romanian, so the default is not kept as an English text and the next lookup still
    // gives "?".
    EXPECT_EQ(module.GetMessage2(1729, "Hot numbers", ROMANIAN), "Numere Fierbinti");
    EXPECT_EQ(module.GetMessage(1729, TLangDescriptor::ENGLISH), "?");
}

// InsertRussian returns 0 here, yet it neither adds a language nor puts its texts into English.
TEST(BuiltInTexts, NeedLanguage22)
{
    TLangMessages module;
    module.AddDescriptor(TLangDescriptor::ENGLISH, "English");
    EXPECT_EQ(module.InsertRomanian(), -1);
    EXPECT_EQ(module.InsertRussian(), 0);
    EXPECT_EQ(module.GetDescriptor(TLangDescriptor::ENGLISH)->MessageCount(), 0u);
    EXPECT_EQ(module.DescriptorCount(), 1u);
}
