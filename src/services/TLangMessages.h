#pragma once
// The language module's tables: the known languages and, per language, the message texts by
// number. The database worker fills them while other threads read them, so each table has a
// lock: the module's lock guards the list of languages, each language's lock guards its texts,
// and the module's lock is always taken first.

#include "ThreadSafeProperty.h"

#include <map>
#include <string>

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
    TLangDescriptor(int LangDescriptorID, const std::string& LangDescriptorCaption);
    TLangDescriptor(const TLangDescriptor&) = delete;
    TLangDescriptor& operator=(const TLangDescriptor&) = delete;

    // Stores a text under its number; a number already present only gets the new text (its
    // sub-number stays). 0.
    int AddLangMessage(int LangMessageID, int LangMessageSUB_ID, const std::string& Message);
    // "" for a negative number, the text when present, else "?".
    std::string GetMessage(int LangMessageID) const;
    // The stored entry when present.
    bool FindMessage(int LangMessageID, TLangMessage& out) const;
    size_t MessageCount() const;

    const int LangDescriptorID;
    const std::string LangDescriptorCaption;

private:
    Lockable<std::recursive_mutex> mLock; // guards LangMessages
    std::map<int, TLangMessage> LangMessages;
};

class TLangMessages
{
public:
    TLangMessages() = default;
    TLangMessages(const TLangMessages&) = delete;
    TLangMessages& operator=(const TLangMessages&) = delete;
    virtual ~TLangMessages() = default;

    // Adds a language without texts; a number already present keeps its caption and texts. 0.
    int AddDescriptor(int LangDescriptorID, const std::string& LangDescriptorCaption);
    // The language, or null when it is not loaded; valid while the language stays in the table.
    TLangDescriptor* GetDescriptor(int LangDescriptorID);
    size_t DescriptorCount() const;

    int CurrentLanguageID = -1;

protected:
    // Forgets every language (only while no pointer from GetDescriptor is in use).
    void ClearDescriptors();

    Lockable<std::recursive_mutex> mTablesLock; // guards LangDescriptions
    std::map<int, TLangDescriptor> LangDescriptions;
};
