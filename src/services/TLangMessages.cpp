#include "TLangMessages.h"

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

int TLangMessages::AddDescriptor(int LangDescriptorID, const std::string& LangDescriptorCaption)
{
    ScopedLock lock(mTablesLock);
    LangDescriptions.try_emplace(LangDescriptorID, LangDescriptorID, LangDescriptorCaption);
    return 0;
}

TLangDescriptor* TLangMessages::GetDescriptor(int LangDescriptorID)
{
    ScopedLock lock(mTablesLock);
    auto found = LangDescriptions.find(LangDescriptorID);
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
