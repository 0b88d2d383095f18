// The language module: its tables, the two database reads that fill them, the lookups with their
// English fallback, the load and the text-image cache.
#include "DatabaseApp.h"
#include "GameDBTask.h"
#include "GcnImage.h"
#include "MyUtilsImages.h"
#include "TGameDBSrv.h"
#include "TLangMessages.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the language module in three settings: tables filled by hand, the two database reads
// called directly, and the whole load through Init. LangTables makes the protected
// ClearDescriptors callable and otherwise behaves as TLangMessages. Languages have to be loaded
// before their texts, and a lookup goes from the wanted language to English and then to the
// caller's default, which may be kept as the English text and stored in the database. The database
// tests therefore insert their rows first, load second and settle the database before they count
// rows. The last test replaces the image loader to count how often a text image is loaded.
class LangTables : public TLangMessages {
public:
    using TLangMessages::ClearDescriptors;
};

// Adding a language twice returns 0 both times but keeps the first object with its caption and
// texts. The pointer comparison matters to callers that hold a descriptor across a second
// AddDescriptor.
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

// The second AddLangMessage changes the text and leaves sub-number 4 in place, so 9 is dropped. An
// unknown number gives "?", a negative one an empty string.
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
    // Language 11 is added before the writer starts, so the reading loop can use its descriptor
    // without a null check.
    LangTables tables;
    tables.AddDescriptor(11, "English");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            // The remainders fix the final counts: i % 50 gives languages 100 to 149, which with
            // 11 makes 51, and i % 500 gives 500 different message numbers.
            tables.AddDescriptor(100 + i % 50, "language");
            tables.GetDescriptor(11)->AddLangMessage(i % 500, 0, "text " + std::to_string(i));
        }
        done = true;
    });
    size_t reads = 0;
    while (!done) {
        TLangDescriptor* english = tables.GetDescriptor(11);
        std::string text = english->GetMessage(reads % 500);
        // A reader may come before the first write of a number and see "?"; otherwise the text
        // must start with "text ", whichever round wrote it.
        EXPECT_TRUE(text == "?" || text.rfind("text ", 0) == 0) << text;
        tables.GetDescriptor(100 + reads % 50);
        ++reads;
    }
    // The counts are final only after the join, and a std::thread still joinable at its
    // destruction would end the program.
    writer.join();
    EXPECT_EQ(tables.GetDescriptor(11)->MessageCount(), 500u);
    EXPECT_EQ(tables.DescriptorCount(), 51u);
}

// Runs the two reads against a real test database without Init. Language 11 is not inserted here;
// the tests rely on the database already listing it.
class LanguageReadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivra_test::DatabaseProbe probe(database);
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (22, 'Română', 1)");
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (30, 'Hidden', 0)");
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (5, 'Reserved', 1)");
        // The values go by position: message number, sub-number, language, text. The doubled quote
        // in the next row is SQL for a single one, so the stored text is It's hot.
        probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1548, 2, 22, 'Statisticile se bazează pe ultimele rezultate.')");
        probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1729, 0, 22, 'It''s hot')");
        probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1729, 0, 11, 'Hot numbers')");
        kivra_test::ConnectService(service, database);
        task.reset(new kivra_test::TaskBracket(service));
    }
    void TearDown() override
    {
        // The bracket was opened on the connected service, so it is closed before the connection
        // goes.
        task.reset();
        service.DBDisconnect();
    }

    // Members are destroyed in reverse order, so the database outlives the service and the task
    // bracket declared after it.
    kivra_test::TestDatabase database;
    TGameDBSrv service;
    std::unique_ptr<kivra_test::TaskBracket> task;
    LangTables tables;
};

// The count of 2 is made up of 11 and 22: language 30 is left out by VISIBLE = 0, and 5 although
// it is visible, because it is not above ten.
TEST_F(LanguageReadsTest, LoadsVisibleLanguagesAboveTen)
{
    tables.ReadLanguages(service);
    EXPECT_EQ(tables.DescriptorCount(), 2u);
    ASSERT_NE(tables.GetDescriptor(11), nullptr);
    ASSERT_NE(tables.GetDescriptor(22), nullptr);
    EXPECT_EQ(tables.GetDescriptor(22)->LangDescriptorCaption, "Română");
    EXPECT_EQ(tables.GetDescriptor(30), nullptr);
    EXPECT_EQ(tables.GetDescriptor(5), nullptr);
}

// English stays empty although the database holds a row 1729 for it, since a read fills just the
// language asked for.
TEST_F(LanguageReadsTest, LoadsTheTextsOfOneLoadedLanguage)
{
    tables.ReadLanguages(service);
    EXPECT_EQ(tables.ReadLanguageTexts(service, 22), 0);
    TLangDescriptor* romanian = tables.GetDescriptor(22);
    EXPECT_EQ(romanian->GetMessage(1548), "Statisticile se bazează pe ultimele rezultate.");
    EXPECT_EQ(romanian->GetMessage(1729), "It's hot");
    TLangMessage stored;
    ASSERT_TRUE(romanian->FindMessage(1548, stored));
    EXPECT_EQ(stored.LangMessageSUB_ID, 2);
    EXPECT_EQ(tables.GetDescriptor(11)->MessageCount(), 0u);

    // Puts a known statement into PreviousSQL. If the refused call ran a query of its own, the
    // comparison below would find that one instead.
    service.SQLExecute("SELECT 'before' FROM RDB$DATABASE");
    EXPECT_EQ(tables.ReadLanguageTexts(service, 30), -1);  // not loaded: no query
    EXPECT_EQ(TGameDBSrv::PreviousSQL.getCopy(), "SELECT 'before' FROM RDB$DATABASE");
}

// tmpInsertLangMessage takes no language; the text turns up under 11. The insert must come before
// ReadLanguageTexts, which copies the rows into the tables at that moment.
TEST_F(LanguageReadsTest, InsertedMissingTextIsReadBackUnchanged)
{
    const std::string text = "Don't stop 'til it's done";
    EXPECT_EQ(service.tmpInsertLangMessage(900, text), 0);
    tables.ReadLanguages(service);
    ASSERT_EQ(tables.ReadLanguageTexts(service, 11), 0);
    EXPECT_EQ(tables.GetDescriptor(11)->GetMessage(900), text);
    EXPECT_EQ(tables.GetDescriptor(11)->GetMessage(1729), "Hot numbers");
}

// --- Lookups on tables filled by hand (no database) ---

void Fill(LangTables& tables)
{
    // The numbers cover the lookup paths: 100 is in both languages, 101 in English alone, and 102
    // in Romanian as "?", which counts as missing. CurrentLanguageID is left unset, so tests that
    // need a current language set it themselves.
    tables.AddDescriptor(11, "English");
    tables.AddDescriptor(22, "Română");
    tables.GetDescriptor(11)->AddLangMessage(100, 0, "Wheel restart");
    tables.GetDescriptor(11)->AddLangMessage(101, 0, "Terminal restart");
    tables.GetDescriptor(22)->AddLangMessage(100, 0, "Repornire ruleta.");
    tables.GetDescriptor(22)->AddLangMessage(102, 0, "?");
}

// A lang of -1 asks for the current language; any other value names the language directly.
struct LookupCase {
    int msg;
    int lang;
    std::string expected;
};

TEST(TLangMessagesLookup, FallsBackToEnglishThenToTheDefault)
{
    LangTables tables;
    Fill(tables);
    tables.CurrentLanguageID = 22;
    const std::vector<LookupCase> cases = {
        {100, -1, "Repornire ruleta."},   // current language
        {101, -1, "Terminal restart"},    // English fallback
        {102, -1, "Wheel stop"},          // a stored "?" is missing: English lacks it too
        {100, 11, "Wheel restart"},
        {3, -1, "Română"},                // the caption
        {3, 11, "English"},
        {-5, -1, "Wheel stop"},           // no text has a negative number: the default
        {-5, 11, "Wheel stop"},
        {100, 30, "Wheel stop"},          // a language that is not loaded: the default, no fallback
        {101, 30, "Wheel stop"},
    };
    // The cases share one set of tables, and a missing text leaves its default in English. That
    // does no harm here because each case brings the same default; a case with another one would
    // need a message number of its own.
    for (const LookupCase& c : cases) {
        SCOPED_TRACE("message " + std::to_string(c.msg) + " in " + std::to_string(c.lang));
        EXPECT_EQ(tables.GetMessage2(c.msg, "Wheel stop", c.lang), c.expected);
    }
}

// The default is returned but kept nowhere: the GetMessage that follows still gives "?", and no
// English descriptor has appeared.
TEST(TLangMessagesLookup, WithoutEnglishMissingTextsGiveTheDefault)
{
    LangTables tables;
    tables.AddDescriptor(22, "Română");
    tables.AddDescriptor(30, "Other");
    tables.CurrentLanguageID = 22;
    EXPECT_EQ(tables.GetMessage2(1548, "Statistics"), "Statistics");
    EXPECT_EQ(tables.GetMessage(1548), "?");
    EXPECT_EQ(tables.GetDescriptor(11), nullptr);
}

TEST(TLangMessagesLookup, AMissingEnglishTextIsKeptInMemory)
{
    LangTables tables;
    Fill(tables);
    tables.CurrentLanguageID = 22;
    // GetMessage has no default to offer and leaves the tables as they are, so the next call is
    // the one that stores "Credit".
    EXPECT_EQ(tables.GetMessage(700), "?");
    EXPECT_EQ(tables.GetMessage2(700, "Credit"), "Credit");
    TLangMessage stored;
    ASSERT_TRUE(tables.GetDescriptor(11)->FindMessage(700, stored));
    EXPECT_EQ(stored.Message, "Credit");
    EXPECT_EQ(stored.LangMessageSUB_ID, 0);
    // Later lookups find it, whatever default they bring.
    EXPECT_EQ(tables.GetMessage2(700, "Other"), "Credit");
    EXPECT_EQ(tables.GetMessage(700), "Credit");
    // Other languages never keep a default.
    EXPECT_FALSE(tables.GetDescriptor(22)->FindMessage(700, stored));
    // An empty default is kept as it is.
    EXPECT_EQ(tables.GetMessage2(701, ""), "");
    // The kept empty text counts as present, unlike "?", so a later default does not replace it.
    EXPECT_EQ(tables.GetMessage2(701, "later"), "");
}

// The order of the checks matters. The caption and next-language calls see the unset state, and
// the first GetMessage2 then sets CurrentLanguageID to 11, after which GetLangCaption gives a real
// caption.
TEST(TLangMessagesLookup, UnsetLanguageMeansEnglish)
{
    LangTables tables;
    Fill(tables);
    EXPECT_EQ(tables.GetLangCaption(), "SELECT LANGUAGE");
    EXPECT_EQ(tables.GetNextLangID(), -1);
    EXPECT_EQ(tables.NextLanguage(), -1);
    EXPECT_EQ(tables.GetMessage2(100, "x"), "Wheel restart");
    EXPECT_EQ(tables.CurrentLanguageID, 11);
    EXPECT_EQ(tables.GetLangCaption(), "English");
    EXPECT_EQ(tables.GetLangCaption(40), "");
}

TEST(TLangMessagesLookup, NextLanguageWrapsRoundAndAnnouncesTheChange)
{
    TestApplication app;
    auto* tables = new LangTables();
    // With a null third argument Init succeeds without a database; LangModuleLoad below passes a
    // pointer on the same kind of application and gets -1.
    ASSERT_EQ(tables->Init(&app, "LangMessages1", nullptr, -1), 0);
    int announced = 0;
    // The handler has to stay registered after its first run, since two changes are expected. It
    // counts into a local variable by reference, so the actions must run before this test returns.
    app.AddActionListener("LanguageChanged",
                          new kivra_sdl2::TahLambda([&](std::string, void*) { ++announced; },
                                                    kivra_sdl2::TActionHandler::ahtExecuteEndless),
                          kivra_sdl2::ACTION_NORMAL);
    tables->AddDescriptor(11, "English");
    tables->AddDescriptor(22, "Română");
    tables->AddDescriptor(30, "Other");
    tables->CurrentLanguageID = 22;
    EXPECT_EQ(tables->GetNextLangID(), 30);
    EXPECT_EQ(tables->NextLanguage(), 0);
    EXPECT_EQ(tables->CurrentLanguageID, 30);
    // 30 is the highest loaded number, so the step wraps round to the lowest, 11.
    EXPECT_EQ(tables->NextLanguage(), 0);
    EXPECT_EQ(tables->CurrentLanguageID, 11);
    // From an unloaded 25 the answer is 11, not the next higher 30. Assigning the field also
    // announces nothing, which is why the count below is 2, one for each NextLanguage.
    tables->CurrentLanguageID = 25;  // not loaded: the lowest
    EXPECT_EQ(tables->GetNextLangID(), 11);
    app.ProcessActions();
    app.ExecuteActions(kivra_sdl2::ACTION_NORMAL);
    EXPECT_EQ(announced, 2);
}

// --- The module against the database ---

class LangModuleTest : public ::testing::Test {
protected:
    // Rows and parameters must be in place before a test calls Load, as Init reads them. Hidden
    // language 40 should not appear in any count.
    void SetUp() override
    {
        kivra_test::DatabaseProbe probe(db.database);
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (22, 'Română', 1)");
        probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (40, 'Hidden', 0)");
        db.app->SetParam("BILL_CURRENCY", "LEI", PARAM_CACHE);
    }

    // Sets DEF_LANGUAGE before Init, which picks the current language from it. The check is an
    // EXPECT because a failing ASSERT does a plain return, which does not compile in a function
    // with a return value.
    TLangMessages* Load(const std::string& defaultLanguage = "22")
    {
        db.app->SetParam("DEF_LANGUAGE", defaultLanguage, PARAM_GLOBAL);
        auto* module = new TLangMessages();
        static int marker = 1;
        EXPECT_EQ(module->Init(db.app.get(), "LangMessages1", &marker, -1), 0);
        return module;
    }

    int64_t EnglishRows(int id)
    {
        // Stores started by earlier lookups must be finished before the count, or a row still on
        // its way would be missed.
        db.Settle();
        kivra_test::DatabaseProbe probe(db.database);
        return probe.Count("SELECT COUNT(*) FROM LANG_MESSAGES WHERE LANG_ID = 11 AND LANG_MSG_ID = " +
                           std::to_string(id));
    }

    kivra_test::DatabaseApp db;
};

// The rows are inserted ahead of Load to set the sources against each other. For 1526 the database
// text wins but sub-number 7 does not, as the built-in entry with 0 was there first. For 2 the
// database's RON loses to the BILL_CURRENCY parameter.
TEST_F(LangModuleTest, RomanianTextsComeBuiltInAndTheRestFromEnglish)
{
    kivra_test::DatabaseProbe probe(db.database);
    probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1526, 7, 22, 'Miza minima')");
    probe.Execute("INSERT INTO LANG_MESSAGES VALUES (2, 0, 22, 'RON')");
    probe.Execute("INSERT INTO LANG_MESSAGES VALUES (1768, 0, 11, 'Cold numbers')");
    TLangMessages* module = Load("22");

    EXPECT_EQ(module->CurrentLanguageID, 22);
    EXPECT_EQ(module->DescriptorCount(), 2u);
    EXPECT_EQ(module->GetMessage2(1548, "Statistics"), "Statisticile se bazează pe ultimele rezultate.");
    EXPECT_EQ(module->GetMessage2(1729, "Hot numbers"), "Numere Fierbinti");
    // A database text replaces the built-in one; the entry keeps the built-in sub-number.
    EXPECT_EQ(module->GetMessage2(1526, "Min bet"), "Miza minima");
    TLangMessage stored;
    ASSERT_TRUE(module->GetDescriptor(22)->FindMessage(1526, stored));
    EXPECT_EQ(stored.LangMessageSUB_ID, 0);
    // The currency and the caption are the module's own.
    EXPECT_EQ(module->GetMessage2(2, "x"), "LEI");
    EXPECT_EQ(module->GetMessage2(2, "x", 11), "LEI");
    EXPECT_EQ(module->GetMessage2(3, "x"), "Română");
    // Not built in: English, from the database.
    EXPECT_EQ(module->GetMessage2(1768, "Cold"), "Cold numbers");
    // The English fallback found the row, so the default "Cold" was not stored as a second one.
    EXPECT_EQ(EnglishRows(1768), 1);
}

TEST_F(LangModuleTest, AMissingTextIsAddedToEnglishAndStoredOnce)
{
    TLangMessages* module = Load("22");
    // 72, 74 and 75 have neither a built-in text nor a database row, so these lookups reach the
    // default. The first default wins: the two later calls bring other texts and still get this
    // one.
    EXPECT_EQ(module->GetMessage2(72, "Waiting for the wheel"), "Waiting for the wheel");
    EXPECT_EQ(module->GetMessage2(72, "Another default"), "Waiting for the wheel");
    EXPECT_EQ(module->GetMessage2(72, "x", 11), "Waiting for the wheel");
    EXPECT_EQ(EnglishRows(72), 1);

    kivra_test::DatabaseProbe probe(db.database);
    EXPECT_EQ(probe.Value<std::string>("SELECT LANG_MESSAGE FROM LANG_MESSAGES WHERE LANG_MSG_ID = 72"),
              "Waiting for the wheel");
    EXPECT_EQ(probe.Value<int32_t>("SELECT LANG_MSG_SUB_ID FROM LANG_MESSAGES WHERE LANG_MSG_ID = 72", -1), 0);

    // An empty default is answered but never stored.
    EXPECT_EQ(module->GetMessage2(75, ""), "");
    EXPECT_EQ(EnglishRows(75), 0);

    // Quotes reach the database unchanged.
    EXPECT_EQ(module->GetMessage2(74, "Don't 'quote' me"), "Don't 'quote' me");
    // This check reads through the probe and not through EnglishRows, so it has to settle the
    // database itself.
    db.Settle();
    EXPECT_EQ(probe.Value<std::string>("SELECT LANG_MESSAGE FROM LANG_MESSAGES WHERE LANG_MSG_ID = 74"),
              "Don't 'quote' me");
}

// Lookups of one missing text from several threads at once still store it once.
TEST_F(LangModuleTest, ConcurrentLookupsStoreAMissingTextOnce)
{
    TLangMessages* module = Load("11");
    std::vector<std::thread> readers;
    // Four threads ask for the same 50 numbers, 200 lookups in all, and 50 rows may result. A
    // check for a missing text and a store that were not one step would let two threads both store
    // it.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([module] {
            for (int id = 900; id < 950; ++id)
                module->GetMessage2(id, "text " + std::to_string(id));
        });
    for (auto& reader : readers)
        reader.join();
    // Settling comes after the joins, when no reader can start another store.
    db.Settle();
    kivra_test::DatabaseProbe probe(db.database);
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM LANG_MESSAGES WHERE LANG_ID = 11 AND LANG_MSG_ID >= 900"), 50);
}

// An empty, non-numeric or zero setting selects English, the same result as an explicit 11.
TEST_F(LangModuleTest, TheDefaultLanguageSettingFallsBackToEnglish)
{
    const std::vector<std::pair<std::string, int>> cases = {{"22", 22}, {"", 11}, {"x", 11}, {"0", 11}, {"11", 11}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("DEF_LANGUAGE '" + c.first + "'");
        db.app->SetParam("DEF_LANGUAGE", c.first, PARAM_GLOBAL);
        auto* module = new TLangMessages();
        static int marker = 1;
        // The modules of all rounds are set up in one application, so each gets its own name. Load
        // cannot be used here because its name is fixed.
        ASSERT_EQ(module->Init(db.app.get(), "Language module " + std::to_string(++index), &marker, -1), 0);
        EXPECT_EQ(module->CurrentLanguageID, c.second);
    }
}

// Languages 22 and 30 are loaded and English is not. Built-in Romanian texts still work, but 1548
// in language 30 gives the default: Romanian does not stand in for another language. The currency
// is answered for 30 all the same.
TEST_F(LangModuleTest, WithoutEnglishNothingIsStored)
{
    kivra_test::DatabaseProbe probe(db.database);
    probe.Execute("DELETE FROM LANGUAGES WHERE LANG_ID = 11");
    probe.Execute("INSERT INTO LANGUAGES (LANG_ID, LANG_CAPTION, VISIBLE) VALUES (30, 'Other', 1)");
    TLangMessages* module = Load("22");
    EXPECT_EQ(module->GetDescriptor(11), nullptr);
    EXPECT_EQ(module->GetMessage2(72, "Waiting"), "Waiting");
    EXPECT_EQ(module->GetMessage2(1548, "Statistics"), "Statisticile se bazează pe ultimele rezultate.");
    EXPECT_EQ(module->GetMessage2(1548, "Statistics", 30), "Statistics");
    EXPECT_EQ(module->GetMessage2(2, "x", 30), "LEI");
    db.Settle();
    EXPECT_EQ(probe.Count("SELECT COUNT(*) FROM LANG_MESSAGES"), 0);
}

// English is supplied by the module when the language table is empty. In the test above other
// languages were listed, and there it stayed absent.
TEST_F(LangModuleTest, WithNoLanguageListedEnglishIsAdded)
{
    kivra_test::DatabaseProbe probe(db.database);
    probe.Execute("DELETE FROM LANGUAGES");
    TLangMessages* module = Load("22");
    EXPECT_EQ(module->DescriptorCount(), 1u);
    ASSERT_NE(module->GetDescriptor(11), nullptr);
    EXPECT_EQ(module->GetLangCaption(11), "English");
    // Language 22 is not loaded: its lookups give the default, and its built-in texts are not there.
    EXPECT_EQ(module->InsertRomanian(), -1);
    EXPECT_EQ(module->GetMessage2(1548, "Statistics"), "Statistics");
}

// Init fails without a database manager, yet the module can still be asked: with no language
// loaded, lookups return the default or "?".
TEST(LangModuleLoad, NeedsTheDatabaseManager)
{
    TestApplication app;
    auto* module = new TLangMessages();
    static int marker = 1;
    EXPECT_EQ(module->Init(&app, "LangMessages1", &marker, -1), -1);
    EXPECT_EQ(module->DescriptorCount(), 0u);
    EXPECT_EQ(module->GetMessage2(1548, "Statistics"), "Statistics");
    EXPECT_EQ(module->GetMessage(1548), "?");
}

// --- Text images ---

// Images that only remember their file; the loader counts its calls per file.
class NamedImage : public gcn::Image {
public:
    // The file name is the image's whole content, so a test can tell from it which path was asked
    // for. The overrides below are there to make the class instantiable.
    explicit NamedImage(std::string file) : File(std::move(file)) {}
    void free() override {}
    int getWidth() const override { return 1; }
    int getHeight() const override { return 1; }
    gcn::Color getPixel(int, int) override { return {}; }
    void putPixel(int, int, const gcn::Color&) override {}
    void convertToDisplayFormat() override {}
    void setBlendMode(int) override {}
    int getBlendMode() override { return 1; }
    std::string File;
};

class CountingLoader : public gcn::ImageLoader {
public:
    gcn::Image* load(const std::string& file, bool, int) override
    {
        // Counted before the throw, so a failed load leaves a trace in calls too.
        ++calls[file];
        // The slash is part of the match: 13.png fails in whatever language directory, while a
        // name such as 113.png would load.
        if (file.find("/13.png") != std::string::npos)
            throw std::runtime_error("broken file");
        return new NamedImage(file);
    }
    std::map<std::string, int> calls;
};

// An application that takes the calling thread for its draw thread.
class DrawingTestApplication : public TestApplication {
public:
    // Call it from the thread that will ask for images. The wait has no time limit, so the
    // application's draw thread must be starting or running.
    void MakeCallerTheDrawThread()
    {
        // The draw thread records itself first thing; wait for that before taking its place.
        while (ThreadID_DrawThread.load() == 0)
            std::this_thread::yield();
        ThreadID_DrawThread = SDL_ThreadID();
    }
};

TEST(LangModuleImages, CacheIsKeptPerLanguageAndMessage)
{
    // The loader lives on the stack but is installed for the whole process, so it has to be taken
    // out again before the test ends.
    CountingLoader loader;
    gcn::Image::setImageLoader(&loader);
    MyUtils::SetImageDir("/artwork/");
    DrawingTestApplication app;
    app.MakeCallerTheDrawThread();
    auto* tables = new LangTables();
    ASSERT_EQ(tables->Init(&app, "LangMessages1", nullptr, -1), 0);

    // No language was added to the tables: images are found by number alone. The doubled slash in
    // the paths comes from the directory's own trailing slash and belongs to the keys of calls.
    auto* arabic = static_cast<NamedImage*>(tables->GetImgMessage(1500, 41));
    auto* english = static_cast<NamedImage*>(tables->GetImgMessage(1500, 11));
    ASSERT_NE(arabic, nullptr);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(arabic, english);
    EXPECT_EQ(arabic->File, "/artwork//TextImages/41/1500.png");
    EXPECT_EQ(english->File, "/artwork//TextImages/11/1500.png");
    EXPECT_EQ(tables->GetImgMessage(1500, 41), arabic);
    EXPECT_EQ(loader.calls["/artwork//TextImages/41/1500.png"], 1);

    // -1: the current language, English while none is set.
    EXPECT_EQ(tables->GetImgMessage(1500), english);

    // A file whose loading throws is reported once and not tried again.
    EXPECT_EQ(tables->GetImgMessage(13, 11), nullptr);
    EXPECT_EQ(tables->GetImgMessage(13, 11), nullptr);
    EXPECT_EQ(loader.calls["/artwork//TextImages/11/13.png"], 1);

    // Message numbers 2000 and -1 and language -3 are refused before the loader is asked.
    for (const auto& outside : std::vector<std::pair<int, int>>{{2000, 11}, {-1, 11}, {5, -3}})
        EXPECT_EQ(tables->GetImgMessage(outside.first, outside.second), nullptr);
    // The three files are 41/1500, 11/1500 and 11/13. Reading calls with [] adds an absent key, so
    // checking another path that way above this line would change the size.
    EXPECT_EQ(loader.calls.size(), 3u);

    // arabic and english must not be used past this point.
    gcn::Image::DestroyImages();
    gcn::Image::setImageLoader(nullptr);
}

}  // namespace
