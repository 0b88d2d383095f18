// The toolkit's warnings: dropped until a log is connected, then formatted and handed over.
#include "ToolkitLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Received
{
    uint32_t level;
    std::string text;
};
std::vector<Received> gReceived;

void Collect(uint32_t level, const std::string& text) { gReceived.push_back({level, text}); }

TEST(ToolkitLog, WarningsReachTheConnectedLogOnly)
{
    MyUtils::ConnectLog(nullptr);
    MyUtils::WriteLog(4, "dropped %d", 1);
    EXPECT_TRUE(gReceived.empty());

    MyUtils::ConnectLog(&Collect);
    MyUtils::WriteLog(4, "locale \"%s\", keeping %c", "xx_%s%n", ',');
    MyUtils::WriteLog(0, "%s", std::string(3000, 'x').c_str());
    MyUtils::ConnectLog(nullptr);

    ASSERT_EQ(2u, gReceived.size());
    EXPECT_EQ(4u, gReceived[0].level);
    EXPECT_EQ("locale \"xx_%s%n\", keeping ,", gReceived[0].text);
    EXPECT_EQ(std::string(2047, 'x'), gReceived[1].text) << "cut to 2047 characters";
}

} // namespace
