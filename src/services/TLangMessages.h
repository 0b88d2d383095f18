#pragma once
// The language module "LangMessages1": the languages known to the installation and, per language,
// the message texts by number, answered with English (language 11) as the fallback. Texts come from
// the database (LANGUAGES, LANG_MESSAGES), from the built-in table of language 22, and, for a text
// that English lacks, from the caller's default, which is then added to English and written to the
// database once, so that it can be translated there. Message 2 is the currency name in every
// language, message 3 the language's own caption. It also keeps a cache of text images.
//
// The database worker fills the tables while other threads may read them, so each table has a
// lock: the module's lock guards the list of languages, each language's lock guards its texts,
// and the module's lock is always taken first.

#include "TAppModule.h"
#include "ThreadSafeProperty.h"

#include <atomic>
#include <map>
#include <string>
#include <utility>

class TDBManager;
class TGameDBSrv;

namespace gcn
{
class Image;
}

// One message text.
struct TLangMessage
{
    int LangMessageID = 0;
    int LangMessageSUB_ID = 0; // stored, never used to look anything up
    std::string Message;       // UTF-8
};

// One language with its texts.
class TLangDescriptor
{
public:
    // English, the language every lookup falls back to.
    static constexpr int ENGLISH = 11;

    TLangDescriptor(int LangDescriptorID, const std::string& LangDescriptorCaption);
    TLangDescriptor(const TLangDescriptor&) = delete;
    TLangDescriptor& operator=(const TLangDescriptor&) = delete;

    // Stores a text under its number; a number already present only gets the new text (its
    // sub-number stays). 0.
    int AddLangMessage(int LangMessageID, int LangMessageSUB_ID, const std::string& Message);
    // "" for a negative number, the text when present, else "?".
    std::string GetMessage(int LangMessageID) const;
    // "" for a negative number, the text when present, else ValueIfNotFound. English keeps a
    // missing text: it is added (sub-number 0) and, when not empty, written to the database, once.
    std::string GetMessage2(int LangMessageID, const std::string& ValueIfNotFound);
    // The stored entry when present.
    bool FindMessage(int LangMessageID, TLangMessage& out) const;
    size_t MessageCount() const;

    const int LangDescriptorID;
    const std::string LangDescriptorCaption;

private:
    Lockable<std::recursive_mutex> mLock; // guards LangMessages
    std::map<int, TLangMessage> LangMessages;
};

class TLangMessages : public kivra_sdl2::TAppModule
{
public:
    TLangMessages() = default;
    TLangMessages(const TLangMessages&) = delete;
    TLangMessages& operator=(const TLangMessages&) = delete;
    ~TLangMessages() override;

    // Reads the languages and texts; 0, or -1 when the module "DBManager1" does not exist.
    int Load(void* pLoadData) override;
    // Releases nothing; 0.
    int Unload() override;

    // Adds a language without texts; a number already present keeps its caption and texts. 0.
    int AddDescriptor(int LangDescriptorID, const std::string& LangDescriptorCaption);
    // The language, or null when it is not loaded; valid while the language stays in the table.
    TLangDescriptor* GetDescriptor(int LangDescriptorID);
    size_t DescriptorCount() const;

    // The text of a message in a language (-1: the current one), falling back to English and then
    // to ValueIfNotFound; a language that is not loaded, or a negative number, gives ValueIfNotFound.
    std::string GetMessage2(int MsgID, const std::string& ValueIfNotFound, int LangId = -1);
    // The same lookup with "?" for a missing text, adding nothing.
    std::string GetMessage(int MsgID, int LangId = -1);
    // "SELECT LANGUAGE" while no language is set; else the caption ("" for a language not loaded).
    std::string GetLangCaption(int LangId = -1);
    // The picture of a message's text ("TextImages/<language>/<message>.png"), or null; draw
    // thread only.
    gcn::Image* GetImgMessage(int MsgID, int LangId = -1);
    // The language after the current one in ascending number, wrapping round; -1 while none is set.
    int GetNextLangID();
    // Switches to that language and raises "LanguageChanged"; -1 while none is set, else 0.
    int NextLanguage();

    int LoadLangDescriptions();
    int LoadLangMessages();
    // Adds the database's visible languages (on the database worker, within a task).
    void ReadLanguages(TGameDBSrv& service);
    // Adds the database's texts of a loaded language; -1 (nothing read) when it is not loaded.
    int ReadLanguageTexts(TGameDBSrv& service, int LangID);
    int InsertRussian();
    // The built-in texts of language 22; -1 (nothing added) when that language is not loaded.
    int InsertRomanian();

    // The language used for -1; -1 while none is set.
    int CurrentLanguageID = -1;

    // The database manager through which a missing English text is written.
    static std::atomic<TDBManager*> staticDBMngr;

protected:
    // Forgets every language (only while no pointer from GetDescriptor is in use).
    void ClearDescriptors();
    // CurrentLanguageID, set to English when still unset; LangId itself unless it is -1.
    int ResolveLanguage(int LangId);

    TDBManager* pDBMngr = nullptr;
    Lockable<std::recursive_mutex> mTablesLock; // guards LangDescriptions
    std::map<int, TLangDescriptor> LangDescriptions;

    // The text-image cache, keyed by language and message number.
    struct TextImage
    {
        gcn::Image* Image = nullptr;
        bool Failed = false; // an exception while loading: not tried again
    };
    std::map<std::pair<int, int>, TextImage> TextImages;
};
