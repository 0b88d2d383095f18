// Parameter, log and language-text procedures of the game database service. Every text reaches
// the database as a bound parameter.
#include "TGameDBSrv.h"

#include "LogMessageRows.h"

#include <cstdio>

namespace
{
constexpr size_t kMaxParamName = 40;
// Applied to restriction bits read from the database before they reach a caller, so a bit outside
// the known set is dropped: a stored 2051 (2048 + 3) comes out as 3.
constexpr int64_t kKnownRestrictions = RESTRICTION_ALL; // 1031: the bits the program knows

// The length counts bytes, not characters: a name of 40 bytes passes, one of 41 is refused. The
// callers test it before TryTransaction, so a refused name costs no query.
bool NameTooLong(const std::string& name)
{
    return name.size() > kMaxParamName;
}

// An empty caption or description goes to SET_PARAM as NULL rather than as an empty string. The
// parameter's value does not pass through here, so an empty value is bound as it is.
void BindTextOrNull(IBPP::Statement& st, int param, const std::string& text)
{
    if (text.empty())
        st->SetNull(param);
    else
        st->Set(param, text);
}

// The domain of a GET_PARAM result: 0 the client itself, 1 its group, 2 the global domain.
std::string DomainOfResult(int32_t result, const std::string& clientIP)
{
    if (result == 1)
        return kivra_sdl2::TParamMan::GroupDomainOf(clientIP, clientIP);
    if (result == 2)
        return kivra_sdl2::TParamMan::GetGlobalDomain();
    return clientIP;
}
} // namespace

// The same default Parameter comes back for a name that is too long, for no row, for a RESULT
// outside 0 to 2 and for a failed transaction; a caller that tests IsNull cannot tell these cases
// apart.
Parameter TGameDBSrv::_GetParamForIP(const std::string& ClientIP, const std::string& ParamName, int64_t langID)
{
    if (NameTooLong(ParamName))
        return Parameter();
    auto query = [&](IBPP::Statement& st, IBPP::Transaction&) -> Parameter {
        st->Prepare("select RES_NUM_VALUE, RES_STR_VALUE, RES_PARAM_CAPTION, RES_PARAM_DESCRIPTION, "
                    "RES_RESTRICTION, RES_VALUE_LIMITS, RESULT from GET_PARAM(?, ?, ?)");
        st->Set(1, ClientIP);
        st->Set(2, ParamName);
        st->Set(3, langID);
        st->Execute();
        if (!st->Fetch())
        {
            printf("DB ERROR: OnRequestValue failed!! Is the database compatible with this binary version?\n");
            return Parameter();
        }
        // Starts outside the accepted range, so a RESULT that Get leaves unfilled counts as no
        // parameter instead of as the client's own.
        int32_t result = -4;
        st->Get(7, result);
        if (result < 0 || result > 2)
            return Parameter();

        std::string value;
        // Get returns true for a NULL column, so the text value wins and the number is read only
        // when there is no text. RES_STR_VALUE NULL with RES_NUM_VALUE 25 gives "25"; both NULL
        // give an empty value.
        if (st->Get(2, value))
        {
            int32_t number = 0;
            value = st->Get(1, number) ? "" : std::to_string(number);
        }
        std::string caption, description, limits;
        int64_t restrictions = 0;
        st->Get(3, caption);
        st->Get(4, description);
        st->Get(5, restrictions);
        st->Get(6, limits);

        // The parameter carries the domain its value was found in, which need not be the client
        // that asked: a RESULT of 2 files it under the global domain.
        Parameter param(DomainOfResult(result, ClientIP));
        param.Instantiate();
        param.BeginEdit();
        param.SetValue(value);
        param.SetCaption(caption);
        param.SetDescription(description);
        param.SetRestrictions(restrictions & kKnownRestrictions);
        param.SetLimits(limits);
        param.EndEdit();
        return param;
    };
    return TryTransaction(query, Parameter());
}

std::string TGameDBSrv::GetParamStrForIP(const std::string& ClientIP, const std::string& PARAM_NAME)
{
    return _GetParamForIP(ClientIP, PARAM_NAME, 0).Value();
}

int64_t TGameDBSrv::GetParamIntForIP(const std::string& ClientIP, const std::string& PARAM_NAME)
{
    std::string text = GetParamStrForIP(ClientIP, PARAM_NAME);
    // Empty text is answered with 0 before it gets to stoll, which would throw
    // std::invalid_argument on it.
    return text.empty() ? 0 : std::stoll(text);
}

// Stores the value through SET_PARAM and returns what the procedure reports back, which may differ
// from the value sent. Callers should go on with the returned value, restrictions and limits, as
// _GetOrSetParam does.
SetParamResult TGameDBSrv::_SetParam(const std::string& ClientIP, const std::string& User,
                                     const std::string& ParamName, const std::string& StrValue,
                                     const std::string& Caption, const std::string& Description, int64_t langID,
                                     bool LogParamChange, bool* failed)
{
    // Set to true up front and cleared only at the end of the lambda, so a refused name or an
    // exception on the way leaves it true without any code of its own.
    if (failed)
        *failed = true;
    if (NameTooLong(ParamName))
        return SetParamResult();
    auto store = [&](IBPP::Statement& st, IBPP::Transaction&) -> SetParamResult {
        SetParamResult stored;
        st->Prepare("SELECT * FROM SET_PARAM(?,?,?,?,?,?,NULL,?)");
        st->Set(1, ClientIP);
        // With logging off, the fixed word NOCHANGELOG takes the place of the user name, so the
        // procedure does not learn who made the change.
        st->Set(2, LogParamChange ? User : std::string("NOCHANGELOG"));
        st->Set(3, ParamName);
        BindTextOrNull(st, 4, Caption);
        BindTextOrNull(st, 5, Description);
        st->Set(6, langID);
        st->Set(7, StrValue);
        // The fallback for a procedure that returns no row or only one column: the value sent is
        // then taken as the value stored.
        stored.Value = StrValue;
        st->Execute();
        if (st->Fetch() && st->Columns() > 1)
        {
            // Emptied before the read, so a NULL in the second column cannot leave the sent value
            // standing as if it had been confirmed.
            stored.Value.clear();
            st->Get(2, stored.Value);
            st->Get(3, stored.Restrictions);
            // The limits are read only when the result has a fourth column; otherwise they keep
            // their default.
            if (st->Columns() > 3)
                st->Get(4, stored.Limits);
        }
        stored.Restrictions &= kKnownRestrictions;
        if (failed)
            *failed = false;
        return stored;
    };
    return TryTransaction(store, SetParamResult());
}

// Looks the parameter up first and writes only when the lookup gives a null Parameter, so an
// existing value, including one inherited from the group or the global domain, is never replaced
// by StrValue. Both steps use language 11.
Parameter TGameDBSrv::_GetOrSetParam(const std::string& ClientIP, const std::string& ParamName,
                                     const std::string& StrValue, const std::string& Caption,
                                     const std::string& Description)
{
    Parameter found = _GetParamForIP(ClientIP, ParamName, 11);
    if (!found.IsNull())
        return found;
    kivra_sdl2::TParamMan* manager = kivra_sdl2::GetParamManager();
    std::string user = manager ? manager->ParamClientID() : std::string();
    SetParamResult stored = _SetParam(ClientIP, user, ParamName, StrValue, Caption, Description, 11, true);
    // Built from the answer of _SetParam instead of a second read: value, restrictions and limits
    // come from the database, caption and description from the arguments, and the domain is the
    // client itself.
    Parameter created(ClientIP);
    created.Instantiate();
    created.BeginEdit();
    created.SetValue(stored.Value);
    created.SetCaption(Caption);
    created.SetDescription(Description);
    created.SetRestrictions(stored.Restrictions);
    created.SetLimits(stored.Limits);
    created.EndEdit();
    return created;
}

// Works on the task's current statement and turns an exception of the query into -1. Only the row
// of exactly this ClientIP goes, so a group or global value of the same name stays in force.
// Deleting a name that is not stored also returns 0.
int TGameDBSrv::_DeleteParam(const std::string& ClientIP, const std::string& ParamName)
{
    try
    {
        CurrentStatement->Prepare("DELETE FROM CONFIGURATION WHERE CLIENT_IP = ? AND ATTR_NAME = ?");
        CurrentStatement->Set(1, ClientIP);
        CurrentStatement->Set(2, ParamName);
        CurrentStatement->Execute();
        return 0;
    }
    catch (...)
    {
        kivra_db::ReportCaughtQuery("TGameDBSrv::_DeleteParam", ParamName);
        return -1;
    }
}

// Without a CLIENT_IP condition the delete takes the name from clients, groups and the global
// domain alike.
int TGameDBSrv::ClearAllParamsWithName(const std::string& ParamName)
{
    try
    {
        CurrentStatement->Prepare("DELETE FROM CONFIGURATION WHERE ATTR_NAME = ?");
        CurrentStatement->Set(1, ParamName);
        CurrentStatement->Execute();
        return 0;
    }
    catch (...)
    {
        kivra_db::ReportCaughtQuery("TGameDBSrv::ClearAllParamsWithName", ParamName);
        return -1;
    }
}

std::pair<int64_t, std::string> TGameDBSrv::GetRestrictionsAndLimits(const std::string& ParamName)
{
    using Result = std::pair<int64_t, std::string>;
    if (NameTooLong(ParamName))
        return Result(0, "");
    auto query = [&](IBPP::Statement& st, IBPP::Transaction&) -> Result {
        // The jurisdiction comes from a one-row derived table over CONFIGURATION, so an empty
        // table gives no row; two jurisdiction rows make the singleton subquery fail.
        st->Prepare("SELECT FIRST 1 COALESCE(R.RESTRICTION, 0), R.ATTR_VALUE_LIMITS, "
                    "IIF(R.JURISDICTION_NAME = 'DEFAULT' OR R.JURISDICTION_NAME IS NULL, 1, 2) AS PRIORITY "
                    "FROM CONFIGURATION_RESTRICTIONS R, "
                    "(SELECT FIRST 1 COALESCE((SELECT C.ATTR_STRING_VALUE FROM CONFIGURATION C "
                    "WHERE C.ATTR_NAME = 'JURISDICTION' AND C.CLIENT_IP IN ('ROULETTE', 'GLOBAL')), "
                    "'DEFAULT') AS JURISDICTION FROM CONFIGURATION) J "
                    "WHERE R.ATTR_NAME = ? AND (R.JURISDICTION_NAME = J.JURISDICTION OR "
                    "R.JURISDICTION_NAME = 'DEFAULT') ORDER BY 3 ASC");
        st->Set(1, ParamName);
        st->Execute();
        // Kept when no row matches, so a parameter without restrictions and a failed query both
        // read as 0 with empty limits.
        Result found(0, "");
        if (st->Fetch())
        {
            st->Get(1, found.first);
            st->Get(2, found.second);
            found.first &= kKnownRestrictions;
        }
        return found;
    };
    return TryTransaction(query, Result(0, ""), true);
}

// Makes one WRITE_LOG call for each row that SplitLogMessage returns. Nothing is caught here: if a
// call fails, the exception goes to the caller and the rows still to come, which hold the earlier
// parts of the message, are not written.
int TGameDBSrv::WriteLog(const std::string& ClientIP, uint64_t GameId, uint64_t LogTypeID, const std::string& Message)
{
    std::vector<std::string> rows = SplitLogMessage(Message);
    // Last row first, as the log has always been written.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    {
        CurrentStatement->Prepare("EXECUTE PROCEDURE WRITE_LOG(?,?,?,?)");
        CurrentStatement->Set(1, ClientIP);
        CurrentStatement->Set(2, static_cast<int64_t>(GameId));
        CurrentStatement->Set(3, static_cast<int64_t>(LogTypeID));
        CurrentStatement->Set(4, *row);
        CurrentStatement->Execute();
    }
    return 0;
}

int TGameDBSrv::tmpInsertLangMessage(int mesageID, const std::string& Caption)
{
    // An empty caption inserts nothing and still counts as success. Otherwise the text is stored
    // under language 11 with sub-id 0.
    if (Caption.empty())
        return 0;
    CurrentStatement->Prepare("INSERT INTO LANG_MESSAGES(lang_msg_id,lang_msg_sub_id,lang_id,lang_message) "
                              "values (?,0,11,?)");
    CurrentStatement->Set(1, static_cast<int32_t>(mesageID));
    CurrentStatement->Set(2, Caption);
    CurrentStatement->Execute();
    return 0;
}
