// The language reads of the game database service. They fill the language module's tables, so
// they are built with the module (the database layer itself does not know the module's type).
#include "TGameDBSrv.h"
#include "TLangMessages.h"

int TGameDBSrv::LoadLangDesc(void* hLangMessages)
{
    auto* module = static_cast<TLangMessages*>(hLangMessages);
    if (module == nullptr)
        return -1;
    CurrentStatement->Execute("select cast (LANG_ID as INTEGER), LANG_CAPTION from LANGUAGES where "
                              "LANGUAGES.LANG_ID>10 and LANGUAGES.VISIBLE>0");
    while (CurrentStatement->Fetch())
    {
        int32_t id = 0;
        std::string caption;
        CurrentStatement->Get(1, id);
        CurrentStatement->Get(2, caption);
        module->AddDescriptor(id, caption);
    }
    return 0;
}

int TGameDBSrv::LoadLangMsgs(int LangID, void* hLangMessages)
{
    auto* module = static_cast<TLangMessages*>(hLangMessages);
    if (module == nullptr)
        throw -1;
    TLangDescriptor* language = module->GetDescriptor(LangID);
    if (language == nullptr)
        return -1;
    CurrentStatement->Execute("select cast(LANG_MSG_ID as INTEGER),cast(LANG_MSG_SUB_ID as INTEGER), LANG_MESSAGE "
                              "from LANG_MESSAGES where LANG_ID = " +
                              std::to_string(LangID));
    while (CurrentStatement->Fetch())
    {
        int32_t id = 0, subId = 0;
        std::string text;
        CurrentStatement->Get(1, id);
        CurrentStatement->Get(2, subId);
        CurrentStatement->Get(3, text);
        language->AddLangMessage(id, subId, text);
    }
    return 0;
}
