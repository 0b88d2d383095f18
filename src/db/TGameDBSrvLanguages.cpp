// The language reads of the game database service: the rows as they are stored, for the language
// module to build its tables from.
#include "TGameDBSrv.h"

std::vector<TGameDBSrv::LanguageRow> TGameDBSrv::ReadLanguages()
{
    std::vector<LanguageRow> rows;
    CurrentStatement->Execute("select cast (LANG_ID as INTEGER), LANG_CAPTION from LANGUAGES where "
                              "LANGUAGES.LANG_ID>10 and LANGUAGES.VISIBLE>0");
    while (CurrentStatement->Fetch())
    {
        LanguageRow row;
        CurrentStatement->Get(1, row.Id);
        CurrentStatement->Get(2, row.Caption);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TGameDBSrv::LanguageTextRow> TGameDBSrv::ReadLanguageTexts(int LangID)
{
    std::vector<LanguageTextRow> rows;
    CurrentStatement->Execute("select cast(LANG_MSG_ID as INTEGER),cast(LANG_MSG_SUB_ID as INTEGER), LANG_MESSAGE "
                              "from LANG_MESSAGES where LANG_ID = " +
                              std::to_string(LangID));
    while (CurrentStatement->Fetch())
    {
        LanguageTextRow row;
        CurrentStatement->Get(1, row.Id);
        CurrentStatement->Get(2, row.SubId);
        CurrentStatement->Get(3, row.Text);
        rows.push_back(std::move(row));
    }
    return rows;
}
