/*
 * Looks up message texts by language and number in tables that Load fills from the database. Load
 * reads the languages first, then the texts of each, then picks the current language and finally
 * publishes the database manager for later inserts. A lookup tries the requested language and then
 * English; GetMessage2 goes on to the caller's default, which English keeps and queues for the
 * database. Text pictures have a cache of their own, used on the draw thread without a lock.
 */
#include "TLangMessages.h"

#include "CaughtExceptions.h"
#include "GcnException.h"
#include "GcnImage.h"
#include "MyUtilsImages.h"
#include "TApplication.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"

#include <cstdio>
#include <exception>
#include <vector>

std::atomic<TDBManager*> TLangMessages::staticDBMngr{nullptr};

namespace
{
// Message numbers the module answers itself.
const int CURRENCY_MESSAGE = 2;
const int CAPTION_MESSAGE = 3;
// Text images exist for these message numbers only.
const int TEXT_IMAGE_LIMIT = 2000;

// Queues the insert of a text that English lacked.
void StoreMissingEnglishText(int id, const std::string& text)
{
    // Read once into a local, so the test and the call use the same pointer even if a destructor
    // clears the shared one in between. While it is null, a new text stays in memory only.
    TDBManager* manager = TLangMessages::staticDBMngr;
    if (!manager || text.empty())
        return;
    // Number and text are captured by value because the task may run after this function has
    // returned.
    manager->ExecuteAsync(
        [id, text](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
            service->tmpInsertLangMessage(id, text);
        },
        TTaskOptions::PooledTransaction());
}
} // namespace

TLangDescriptor::TLangDescriptor(int id, const std::string& caption)
    : LangDescriptorID(id), LangDescriptorCaption(caption)
{
}

int TLangDescriptor::AddLangMessage(int LangMessageID, int LangMessageSUB_ID, const std::string& Message)
{
    ScopedLock lock(mLock);
    auto found = LangMessages.find(LangMessageID);
    if (found != LangMessages.end())
        found->second.Message = Message;
    else
        LangMessages.emplace(LangMessageID, TLangMessage{LangMessageID, LangMessageSUB_ID, Message});
    return 0;
}

std::string TLangDescriptor::GetMessage(int LangMessageID) const
{
    if (LangMessageID < 0)
        return "";
    ScopedLock lock(mLock);
    auto found = LangMessages.find(LangMessageID);
    return found != LangMessages.end() ? found->second.Message : "?";
}

std::string TLangDescriptor::GetMessage2(int LangMessageID, const std::string& ValueIfNotFound)
{
    if (LangMessageID < 0)
        return "";
    {
        // The inner block releases the lock before the insert is queued, so readers of this
        // language do not wait for that.
        ScopedLock lock(mLock);
        auto found = LangMessages.find(LangMessageID);
        if (found != LangMessages.end())
            return found->second.Message;
        if (LangDescriptorID != ENGLISH)
            return ValueIfNotFound;
        // Added under the lock: a second lookup finds it, so the text is written once.
        LangMessages.emplace(LangMessageID, TLangMessage{LangMessageID, 0, ValueIfNotFound});
    }
    StoreMissingEnglishText(LangMessageID, ValueIfNotFound);
    return ValueIfNotFound;
}

bool TLangDescriptor::FindMessage(int LangMessageID, TLangMessage& out) const
{
    ScopedLock lock(mLock);
    auto found = LangMessages.find(LangMessageID);
    if (found == LangMessages.end())
        return false;
    out = found->second;
    return true;
}

size_t TLangDescriptor::MessageCount() const
{
    ScopedLock lock(mLock);
    return LangMessages.size();
}

TLangMessages::~TLangMessages()
{
    // The manager goes after this module; later lookups of other copies must not reach it.
    TDBManager* mine = pDBMngr;
    // Clears the shared pointer only if it still equals this module's manager; a different one
    // published by another copy stays.
    if (mine)
        staticDBMngr.compare_exchange_strong(mine, nullptr);
}

int TLangMessages::Load(void*)
{
    CurrentLanguageID = -1;
    ClearDescriptors();
    pDBMngr = pApplication ? dynamic_cast<TDBManager*>(pApplication->GetModuleByName("DBManager1")) : nullptr;
    if (!pDBMngr)
        return -1;

    // The languages come first because texts are stored only for languages already in the table.
    // The database texts come last, so they replace a built-in text with the same number.
    LoadLangDescriptions();
    InsertRussian();
    InsertRomanian();
    LoadLangMessages();

    kivra_sdl2::TAppParam* language =
        pApplication->GetOrSetParam("DEF_LANGUAGE", "11", "Default language", "Default language for all captions",
                                    kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL);
    // A result of 0 selects English. Other numbers are not checked against the table;
    // GetNextLangID allows for a current language that is not loaded.
    CurrentLanguageID = static_cast<int>(language->AsInteger(0));
    if (CurrentLanguageID == 0)
        CurrentLanguageID = TLangDescriptor::ENGLISH;

    // This also drops the Failed marks, so every picture is tried again after a reload.
    TextImages.clear();
    // Published last, so during a first Load no lookup can queue an insert while the tables are
    // still being filled.
    staticDBMngr = pDBMngr;
    return 0;
}

int TLangMessages::Unload() { return 0; }

int TLangMessages::LoadLangDescriptions()
{
    // Synchronous, because the count below is only meaningful once the languages have been read.
    if (pDBMngr)
        pDBMngr->ExecuteSync(
            [this](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) { ReadLanguages(*service); }, 0,
            TTaskOptions::OwnTransaction());
    // English exists only when the database lists it, or lists no language at all.
    if (DescriptorCount() == 0)
        AddDescriptor(TLangDescriptor::ENGLISH, "English");
    return 0;
}

int TLangMessages::LoadLangMessages()
{
    const std::string currency =
        pApplication ? pApplication->GetParam("BILL_CURRENCY", 15)->AsString() : std::string();
    // The numbers are copied so that mTablesLock is free during the reads. ReadLanguageTexts takes
    // the same lock on the database worker, and holding it here while waiting for that task would
    // block both threads.
    std::vector<int> languages;
    {
        ScopedLock lock(mTablesLock);
        for (const auto& entry : LangDescriptions)
            languages.push_back(entry.first);
    }
    for (int id : languages)
    {
        if (pDBMngr)
            pDBMngr->ExecuteSync(
                [this, id](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
                    ReadLanguageTexts(*service, id);
                },
                0, TTaskOptions::OwnTransaction());
        // Stored after the database texts, so the BILL_CURRENCY setting wins over a text the
        // database holds for message 2.
        if (TLangDescriptor* language = GetDescriptor(id))
            language->AddLangMessage(CURRENCY_MESSAGE, 0, currency);
    }
    return 0;
}

void TLangMessages::ReadLanguages(TGameDBSrv& service)
{
    for (const TGameDBSrv::LanguageRow& row : service.ReadLanguages())
        AddDescriptor(row.Id, row.Caption);
}

int TLangMessages::ReadLanguageTexts(TGameDBSrv& service, int LangID)
{
    TLangDescriptor* language = GetDescriptor(LangID);
    if (language == nullptr)
        return -1;
    for (const TGameDBSrv::LanguageTextRow& row : service.ReadLanguageTexts(LangID))
        language->AddLangMessage(row.Id, row.SubId, row.Text);
    return 0;
}

int TLangMessages::InsertRussian() { return 0; }

int TLangMessages::AddDescriptor(int LangDescriptorID, const std::string& LangDescriptorCaption)
{
    ScopedLock lock(mTablesLock);
    // The first number is the map key, the second goes to the descriptor's constructor. The
    // descriptor is built in place because it cannot be copied.
    LangDescriptions.try_emplace(LangDescriptorID, LangDescriptorID, LangDescriptorCaption);
    return 0;
}

TLangDescriptor* TLangMessages::GetDescriptor(int LangDescriptorID)
{
    ScopedLock lock(mTablesLock);
    auto found = LangDescriptions.find(LangDescriptorID);
    // The pointer outlives the lock: a std::map does not move its entries when others are added,
    // so only ClearDescriptors makes it invalid.
    return found != LangDescriptions.end() ? &found->second : nullptr;
}

size_t TLangMessages::DescriptorCount() const
{
    ScopedLock lock(mTablesLock);
    return LangDescriptions.size();
}

void TLangMessages::ClearDescriptors()
{
    ScopedLock lock(mTablesLock);
    LangDescriptions.clear();
}

int TLangMessages::ResolveLanguage(int LangId)
{
    // Happens even when LangId names a language: with none set, a call with 22 returns 22 and
    // leaves the current language at 11. From then on GetLangCaption no longer answers "SELECT
    // LANGUAGE".
    if (CurrentLanguageID == -1)
        CurrentLanguageID = TLangDescriptor::ENGLISH;
    return LangId == -1 ? CurrentLanguageID : LangId;
}

std::string TLangMessages::GetMessage2(int MsgID, const std::string& ValueIfNotFound, int LangId)
{
    // No text has a negative number: the caller's default stands, not an empty text.
    if (MsgID < 0)
        return ValueIfNotFound;
    LangId = ResolveLanguage(LangId);
    TLangDescriptor* language = GetDescriptor(LangId);
    if (!language)
        return ValueIfNotFound;
    if (MsgID == CAPTION_MESSAGE)
        return GetLangCaption(LangId);
    std::string text = language->GetMessage(MsgID);
    // A stored "?" counts as missing.
    if (text != "?")
        return text;
    TLangDescriptor* english = GetDescriptor(TLangDescriptor::ENGLISH);
    if (!english)
        return ValueIfNotFound;
    // Also reached when the requested language is English itself. If languages 22 and 11 both lack
    // message 500 and the default is "Start", the caller gets "Start" and English keeps it; the
    // next lookup of 500 in either language finds it there, whatever default it brings.
    return english->GetMessage2(MsgID, ValueIfNotFound);
}

// A negative number gives "" for a loaded language: the descriptor answers "", which is not the
// "?" that leads on to English.
std::string TLangMessages::GetMessage(int MsgID, int LangId)
{
    LangId = ResolveLanguage(LangId);
    // Tested before the language is looked up, so the caption of a language that is not loaded is
    // "" here, not "?".
    if (MsgID == CAPTION_MESSAGE)
        return GetLangCaption(LangId);
    TLangDescriptor* language = GetDescriptor(LangId);
    if (!language)
        return "?";
    std::string text = language->GetMessage(MsgID);
    if (text != "?")
        return text;
    TLangDescriptor* english = GetDescriptor(TLangDescriptor::ENGLISH);
    return english ? english->GetMessage(MsgID) : "?";
}

std::string TLangMessages::GetLangCaption(int LangId)
{
    // Tested before LangId, so even a named language gets this prompt while none is set.
    if (CurrentLanguageID == -1)
        return "SELECT LANGUAGE";
    if (LangId == -1)
        LangId = CurrentLanguageID;
    TLangDescriptor* language = GetDescriptor(LangId);
    return language ? language->LangDescriptorCaption : "";
}

gcn::Image* TLangMessages::GetImgMessage(int MsgID, int LangId)
{
    kivra_sdl2::TApplication* application = pApplication ? pApplication : kivra_sdl2::pApp;
    // TextImages has no lock, so the thread is checked before the cache is touched.
    if (application)
        application->ThreadCheck(kivra_sdl2::THREAD_DRAW);
    LangId = ResolveLanguage(LangId);
    // Message numbers 0 to 1999 pass; 2000 is refused without a cache entry or a file access.
    if (MsgID < 0 || MsgID >= TEXT_IMAGE_LIMIT || LangId < 0)
        return nullptr;

    // A first request creates an entry with a null image and Failed false, which passes both tests
    // below and goes on to load.
    TextImage& entry = TextImages[{LangId, MsgID}];
    if (entry.Failed)
        return nullptr;
    if (entry.Image)
        return entry.Image;

    // Language 11 and message 250 give "/TextImages/11/250.png".
    const std::string name = "/TextImages/" + std::to_string(LangId) + "/" + std::to_string(MsgID) + ".png";
    try
    {
        // A null result stays untried: the next call tries again.
        entry.Image = gcn::Image::GetImage(name, true, 1);
        return entry.Image;
    }
    catch (const gcn::Exception& e)
    {
        std::printf("Can not load: %s (%s)\n", (MyUtils::ImageDir() + name).c_str(), e.getMessage().c_str());
    }
    catch (...)
    {
        MyUtils::ReportCaught("TLangMessages: loading a text picture", name);
        std::printf("Can not load: %s\n", (MyUtils::ImageDir() + name).c_str());
    }
    // Both handlers end up here. The mark lasts until Load empties the cache, so a missing picture
    // is not loaded and reported on every draw.
    entry.Failed = true;
    return nullptr;
}

int TLangMessages::GetNextLangID()
{
    if (CurrentLanguageID == -1)
        return -1;
    ScopedLock lock(mTablesLock);
    if (LangDescriptions.empty())
        return CurrentLanguageID;
    // With languages 11, 12 and 22 loaded, 12 leads to 22 and 22 wraps round to 11. A current
    // language that is not loaded, such as 15, leads to the lowest number, 11, and not to the next
    // higher one.
    if (LangDescriptions.count(CurrentLanguageID) == 0)
        return LangDescriptions.begin()->first;
    auto next = LangDescriptions.upper_bound(CurrentLanguageID);
    return next != LangDescriptions.end() ? next->first : LangDescriptions.begin()->first;
}

int TLangMessages::NextLanguage()
{
    if (CurrentLanguageID == -1)
        return -1;
    // Set before the action is raised, so listeners already see the new language. With a single
    // language loaded the number stays the same and the action is still raised.
    CurrentLanguageID = GetNextLangID();
    kivra_sdl2::TApplication* application = pApplication ? pApplication : kivra_sdl2::pApp;
    if (application)
        application->GenerateAction("LanguageChanged", nullptr, kivra_sdl2::ACTION_ANY);
    return 0;
}
