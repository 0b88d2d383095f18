// The language module's tables and the two database reads that fill them.
#include "GameDBTask.h"
#include "TGameDBSrv.h"
#include "TLangMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

class LangTables : public TLangMessages {
public:
    using TLangMessages::ClearDescriptors;
};

TEST(TLangMessagesTables, LanguagesKeepTheirFirstCaption)
{
    LangTables tables;
    EXPECT_EQ(tables.GetDescriptor(11), nullptr);
    EXPECT_EQ(tables.AddDescriptor(11, "English"), 0);
    TLangDescriptor* english = tables.GetDescriptor(11);
    ASSERT_NE(english, nullptr);
    english->AddLangMessage(5, 0, "kept");
    EXPECT_EQ(tables.AddDescriptor(11, "Other caption"), 0);
    EXPECT_EQ(tables.GetDescriptor(11), english);
    EXPECT_EQ(english->LangDescriptorCaption, "English");
    EXPECT_EQ(english->GetMessage(5), "kept");
    EXPECT_EQ(tables.DescriptorCount(), 1u);
    tables.ClearDescriptors();
    EXPECT_EQ(tables.GetDescriptor(11), nullptr);
}

TEST(TLangMessagesTables, TextsReplaceOnlyTheTextOfANumber)
{
    TLangDescriptor language(22, "Română");
    EXPECT_EQ(language.AddLangMessage(1729, 4, "Numere Fierbinti"), 0);
    EXPECT_EQ(language.AddLangMessage(1729, 9, "Numere fierbinți"), 0);
    TLangMessage stored;
    ASSERT_TRUE(language.FindMessage(1729, stored));
    EXPECT_EQ(stored.LangMessageID, 1729);
    EXPECT_EQ(stored.LangMessageSUB_ID, 4);
    EXPECT_EQ(stored.Message, "Numere fierbinți");
    EXPECT_EQ(language.GetMessage(1729), "Numere fierbinți");
    EXPECT_EQ(language.GetMessage(1730), "?");
    EXPECT_EQ(language.GetMessage(-1), "");
    EXPECT_EQ(language.MessageCount(), 1u);
}

// The database worker fills the tables while another thread reads them.
TEST(TLangMessagesTables, FillingWhileReadingIsSafe)
{
    LangTables tables;
    tables.AddDescriptor(11, "English");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            tables.AddDescriptor(100 + i % 50, "language");
            tables.GetDescriptor(11)->AddLangMessage(i % 500, 0, "text " + std::to_string(i));
        }
        done = true;
    });
    size_t reads = 0;
    while (!done) {
        TLangDescriptor* english = tables.GetDescriptor(11);
        std::string text = english->GetMessage(reads % 500);
        EXPECT_TRUE(text == "?" || text.rfind("text ", 0) == 0) << text;
        tables.GetDescriptor(100 + reads % 50);
        ++reads;
    }
    writer.join();
    EXPECT_EQ(tables.GetDescriptor(11)->MessageCount(), 500u);
    EXPECT_EQ(tables.DescriptorCount(), 51u);
}

class LanguageReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivra_test::DatabaseProbe probe(database);
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (22, 'Română', 1)");
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (30, 'Hidden', 0)");
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (5, 'Reserved', 1)");
        probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1548, 2, 22, 'Statisticile se bazează pe ultimele rezultate.')");
        probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1729, 0, 22, 'It''s hot')");
        probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1729, 0, 11, 'Hot numbers')");
        kivra_test::ConnectService(service, database);
        task.reset(new kivra_test::TaskBracket(service));
    }
    void TearDown() override
    {
        task.reset();
        service.DBDisconnect();
    }

    kivra_test::TestDatabase database;
    TGameDBSrv service;
    std::unique_ptr<kivra_test::TaskBracket> task;
    LangTables tables;
};

TEST_F(LanguageReadsTest, LoadsVisibleLanguagesAboveTen)
{
    EXPECT_EQ(service.LoadLangDesc(nullptr), -1);
    EXPECT_EQ(service.LoadLangDesc(&tables), 0);
    EXPECT_EQ(tables.DescriptorCount(), 2u);
    ASSERT_NE(tables.GetDescriptor(11), nullptr);
    ASSERT_NE(tables.GetDescriptor(22), nullptr);
    EXPECT_EQ(tables.GetDescriptor(22)->LangDescriptorCaption, "Română");
    EXPECT_EQ(tables.GetDescriptor(30), nullptr);
    EXPECT_EQ(tables.GetDescriptor(5), nullptr);
}

TEST_F(LanguageReadsTest, LoadsTheTextsOfOneLoadedLanguage)
{
    ASSERT_EQ(service.LoadLangDesc(&tables), 0);
    EXPECT_EQ(service.LoadLangMsgs(22, &tables), 0);
    TLangDescriptor* romanian = tables.GetDescriptor(22);
    EXPECT_EQ(romanian->GetMessage(1548), "Statisticile se bazează pe ultimele rezultate.");
    EXPECT_EQ(romanian->GetMessage(1729), "It's hot");
    TLangMessage stored;
    ASSERT_TRUE(romanian->FindMessage(1548, stored));
    EXPECT_EQ(stored.LangMessageSUB_ID, 2);
    EXPECT_EQ(tables.GetDescriptor(11)->MessageCount(), 0u);

    service.SQLExecute("SELECT 'before' FROM RDB$DATABASE");
    EXPECT_EQ(service.LoadLangMsgs(30, &tables), -1);  // not loaded: no query
    EXPECT_EQ(TGameDBSrv::PreviousSQL.getCopy(), "SELECT 'before' FROM RDB$DATABASE");
    try {
        service.LoadLangMsgs(22, nullptr);
        FAIL() << "a null module was accepted";
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
}

TEST_F(LanguageReadsTest, InsertedMissingTextIsReadBackUnchanged)
{
    const std::string text = "Don't stop 'til it's done";
    EXPECT_EQ(service.tmpInsertLangMessage(900, text), 0);
    ASSERT_EQ(service.LoadLangDesc(&tables), 0);
    ASSERT_EQ(service.LoadLangMsgs(11, &tables), 0);
    EXPECT_EQ(tables.GetDescriptor(11)->GetMessage(900), text);
    EXPECT_EQ(tables.GetDescriptor(11)->GetMessage(1729), "Hot numbers");
}

}  // namespace
