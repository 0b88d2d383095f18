// The database manager's stored-parameter helpers: each runs one parameter procedure of the service
// as a task. Every task keeps copies of its texts, so a caller's strings may go at once.

#include "TDBManager.h"
#include "TGameDBSrv.h"

namespace
{
// Texts are stored and read for English.
const int64_t EnglishLanguage = 11;
} // namespace

Parameter TDBManager::GetSpecificParam(const std::string& UserAddress, const std::string& ParamName)
{
    // Passes 0 as the timeout, the same value SetSpecificParamSync uses.
    return GetSpecificParam(UserAddress, ParamName, 0);
}

Parameter TDBManager::GetSpecificParam(const std::string& UserAddress, const std::string& ParamName,
                                       uint32_t timeoutMs)
{
    // The lambda holds its own copies of both texts, because a call with a timeout may return
    // before the worker reaches the task. The std::function is spelled out so that its result type
    // matches the one ExecuteSync is given.
    std::function<Parameter(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> read =
        [UserAddress, ParamName](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            return provider->_GetParamForIP(UserAddress, ParamName, EnglishLanguage);
        };
    return ExecuteSync<Parameter>(read, Parameter(), timeoutMs, TTaskOptions::OwnTransaction());
}

void TDBManager::SetSpecificParam(const std::string& UserAddress, const std::string& WhoChangedIt,
                                  const std::string& ParamName, const std::string& Value, const std::string& Caption,
                                  const std::string& Description, bool DontLogChange)
{
    // Only queues the change: the result of _SetParam is dropped, so a caller who needs it must
    // use SetSpecificParamSync. The capture has to stay by value, since the task can run after
    // this method has returned and its reference parameters are gone.
    ExecuteAsync(
        [=](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            // The last argument is the reverse of the parameter: DontLogChange true arrives as
            // false.
            provider->_SetParam(UserAddress, WhoChangedIt, ParamName, Value, Caption, Description, EnglishLanguage,
                                !DontLogChange);
        },
        TTaskOptions::PooledTransaction());
}

SetParamResult TDBManager::SetSpecificParamSync(const std::string& UserAddress, const std::string& WhoChangedIt,
                                                const std::string& ParamName, const std::string& Value,
                                                const std::string& Caption, const std::string& Description,
                                                bool DontLogChange)
{
    // Makes the same _SetParam call as SetSpecificParam, but returns its SetParamResult to the
    // waiting caller and asks for a transaction of its own instead of a pooled one.
    std::function<SetParamResult(TGameDBSrv*, IBPP::Statement&, IBPP::Transaction&)> store =
        [=](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            return provider->_SetParam(UserAddress, WhoChangedIt, ParamName, Value, Caption, Description,
                                       EnglishLanguage, !DontLogChange);
        };
    return ExecuteSync<SetParamResult>(store, SetParamResult(), 0, TTaskOptions::OwnTransaction());
}

void TDBManager::DeleteSpecificParam(const std::string& UserAddress, const std::string& ParamName)
{
    // Queued like SetSpecificParam, so the caller learns nothing of the outcome. In single-task
    // mode RunSingleTaskOn replaces the pooled flag with a transaction of the task's own.
    ExecuteAsync(
        [UserAddress, ParamName](TGameDBSrv* provider, IBPP::Statement&, IBPP::Transaction&) {
            // Takes no language, unlike reading and storing, which pass EnglishLanguage.
            provider->_DeleteParam(UserAddress, ParamName);
        },
        TTaskOptions::PooledTransaction());
}
