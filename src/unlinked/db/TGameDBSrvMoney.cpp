// Money, credit and digital-counter procedures of the game database service. Every client
// identifier and pattern reaches the database as a bound parameter.
#include "TGameDBSrv.h"

#include "MyUtilsText.h"

namespace
{
constexpr int kNoRow = -4;
constexpr int kExecuteFailed = -2;

// Game numbers are unsigned in the interface but are bound as signed 64-bit values, so numbers
// above 2^63 - 1 would arrive negative.
int64_t GameNumber(uint64_t gameID)
{
    return static_cast<int64_t>(gameID);
}

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
size_t CharacterCount(const std::string& text)
{
    // Bytes of the form 10xxxxxx continue a character and are skipped: "é%" is the bytes C3 A9 25,
    // of which A9 is skipped, giving 2.
    size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80)
            ++count;
    return count;
}

// One 64-bit value of the first row: fallback without a row or for NULL.
int64_t FirstValue(IBPP::Statement& st, int64_t fallback = 0)
{
    // Get leaves its target alone for NULL, so the value set beforehand survives both that case
    // and an empty result.
    int64_t value = fallback;
    if (st->Fetch())
        st->Get(1, value);
    return value;
}
} // namespace

// Works on CurrentStatement and not through TryTransaction: nothing here commits, rolls back or
// catches a database exception, so that falls to the caller. The result is either the money id or
// a negative code.
int64_t TGameDBSrv::ClientMoneyIN(const std::string& ClientIP, uint64_t GameID, int32_t MoneyConversionID,
                                  double MoneyValue, int32_t Confirm, int64_t* CreditValueOut)
{
    IBPP::Statement& st = CurrentStatement;
    st->Prepare("select RESULT, RES_MONEY_ID, RES_CREDIT_VALUE from C_MONEY_IN(?, ?, ?, ?, ?)");
    st->Set(1, ClientIP);
    st->Set(2, GameNumber(GameID));
    st->Set(3, MoneyConversionID);
    // The decimal text keeps the rounding to three places exact; the server converts it.
    st->Set(4, MyUtils::dtos(MoneyValue, 3, false));
    st->Set(5, Confirm);
    st->Execute();
    int64_t result = kNoRow;
    if (!st->Fetch())
        return result;
    int32_t code = kNoRow;
    st->Get(1, code);
    result = code;
    // A code of 0 or more is replaced by the money id, a negative one is returned as it is: RESULT
    // 0 with RES_MONEY_ID 815 returns 815, RESULT -3 returns -3. The code is read into 32 bits
    // first because the id needs the full 64.
    if (code >= 0)
        st->Get(2, result);
    // Written for a negative code too, but left untouched when the procedure gives no row or the
    // value is NULL.
    if (CreditValueOut != nullptr)
        st->Get(3, *CreditValueOut);
    return result;
}

int32_t TGameDBSrv::ConfirmMoneyIN(int64_t ConfirmID, int64_t* CreditValueOut, int32_t* OutMCID)
{
    IBPP::Statement& st = CurrentStatement;
    // The conversion id is looked up before the confirmation, so an unknown ConfirmID returns -4
    // without C_MONEY_CONFIRM being run. Without OutMCID the lookup is skipped and the procedure
    // alone judges the id.
    if (OutMCID != nullptr)
    {
        st->Prepare("select MON_C_ID from MONETARY where MON_ID=?");
        st->Set(1, ConfirmID);
        st->Execute();
        if (!st->Fetch())
            return kNoRow;
        st->Get(1, *OutMCID);
    }
    st->Prepare("select cast(RESULT as integer), RES_CREDIT_VALUE from C_MONEY_CONFIRM(?)");
    st->Set(1, ConfirmID);
    st->Execute();
    if (!st->Fetch())
        return kNoRow;
    int32_t result = kNoRow;
    st->Get(1, result);
    if (CreditValueOut != nullptr)
        st->Get(2, *CreditValueOut);
    return result;
}

double TGameDBSrv::ClientMoneyOut(const std::string& ClientIP, uint64_t GameID, int32_t MoneyConversionID,
                                  int64_t CreditValue, int32_t CreditType)
{
    // A negative amount is refused before the database is touched. Zero goes through to the
    // procedure, and 0.0 comes back when there is no row or the value is NULL.
    if (CreditValue < 0)
        return -1.0;
    IBPP::Statement& st = CurrentStatement;
    st->Prepare("select RES_MONEY_VALUE from C_MONEY_OUT_2(?, ?, ?, ?, ?)");
    st->Set(1, ClientIP);
    st->Set(2, GameNumber(GameID));
    st->Set(3, MoneyConversionID);
    st->Set(4, CreditValue);
    st->Set(5, CreditType);
    st->Execute();
    double money = 0.0;
    if (st->Fetch())
        st->Get(1, money);
    return money;
}

int32_t TGameDBSrv::ClientCreditTransfer(const std::string& ClientIP, uint64_t GameID, const std::string& FromIP,
                                         const std::string& ToIP, int64_t CreditValue, int32_t IsCashable)
{
    // Stricter than ClientMoneyOut: a transfer of zero is refused as well, so a transfer cannot be
    // reversed by giving a negative amount.
    if (CreditValue < 1)
        return -1;
    IBPP::Statement& st = CurrentStatement;
    st->Prepare("select cast(RESULT as integer) from C_CRE_TRANS(?, ?, ?, ?, ?, ?)");
    st->Set(1, ClientIP);
    st->Set(2, GameNumber(GameID));
    st->Set(3, FromIP);
    st->Set(4, ToIP);
    st->Set(5, CreditValue);
    st->Set(6, IsCashable);
    st->Execute();
    int32_t result = kNoRow;
    if (st->Fetch())
        st->Get(1, result);
    return result;
}

long TGameDBSrv::GetCreditTransfersForGame(const std::string& ClientIP, uint64_t GameID)
{
    return TryTransaction<long>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // Both sums share one statement, and preparing the second query discards the first
            // result. FirstValue therefore copies the number out before the lambda returns.
            auto sumOf = [&](const char* sql) {
                st->Prepare(sql);
                st->Set(1, ClientIP);
                st->Set(2, GameNumber(GameID));
                st->Execute();
                return FirstValue(st);
            };
            int64_t given = sumOf("select coalesce(sum(CREDIT_VALUE), 0) from CREDIT_TRANSFERS "
                                  "where FROM_IP = ? and GAME_ID = ?");
            int64_t received = sumOf("select coalesce(sum(CREDIT_VALUE), 0) from CREDIT_TRANSFERS "
                                     "where TO_IP = ? and GAME_ID = ?");
            // Net change from the client's side: 500 received and 200 given make 300, and the
            // result is negative when the client gave more.
            return static_cast<long>(received - given);
        },
        0, false);
}

int TGameDBSrv::GetCounter(const std::string& ClientIP, int32_t CounterIndex, int64_t* value, std::string* date)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RES_COUNTER_VALUE, RES_COUNTING_FROM from GET_DIGITAL_CNT(?, ?)");
            st->Set(1, ClientIP);
            st->Set(2, CounterIndex);
            st->Execute();
            // A counter without a row counts as success, with *value and *date left as they were,
            // so the caller should set them before the call.
            if (!st->Fetch())
                return 0;
            if (value != nullptr)
                st->Get(1, *value);
            std::string countingFrom;
            // Get returns true for NULL, so -5 means the counter has no starting date. The date is
            // checked even when the caller passes no date pointer, and *value may already have
            // been written by then.
            if (st->Get(2, countingFrom))
                return -5;
            if (date != nullptr)
                *date = countingFrom;
            return 0;
        },
        kNoRow, false);
}

int TGameDBSrv::IncCounter(const std::string& ClientIP, int32_t CounterIndex, int64_t value)
{
    bool done = SQLExecuteBound("execute procedure INC_DIGITAL_CNT(?, ?, ?)", [&](IBPP::Statement& st) {
        st->Set(1, ClientIP);
        st->Set(2, CounterIndex);
        st->Set(3, value);
    });
    // Failure is -2 here, distinct from the -4 that the reading methods use when there is no row.
    return done ? 0 : kExecuteFailed;
}

int TGameDBSrv::DecCounter(const std::string& ClientIP, int32_t CounterIndex, int64_t value, bool AllowNegative)
{
    bool done = SQLExecuteBound("execute procedure DEC_DIGITAL_CNT(?, ?, ?, ?)", [&](IBPP::Statement& st) {
        st->Set(1, ClientIP);
        st->Set(2, CounterIndex);
        st->Set(3, value);
        // The flag travels as 1 or 0; no balance is compared here, so holding the counter at or
        // above zero is left to the procedure.
        st->Set(4, static_cast<int32_t>(AllowNegative ? 1 : 0));
    });
    return done ? 0 : kExecuteFailed;
}

// The client identifier is ignored: only the index reaches the procedure, so the caller cannot
// limit the reset to one client.
int TGameDBSrv::ResetCounter(const std::string&, int32_t CounterIndex)
{
    bool done = SQLExecuteBound("execute procedure RESET_DIGITAL_CNT(?)",
                                [&](IBPP::Statement& st) { st->Set(1, CounterIndex); });
    return done ? 0 : kExecuteFailed;
}

int TGameDBSrv::DeleteKey(const std::string& KeyName_LikePatern)
{
    // A very short pattern such as "%" would match far too many keys. Wildcards count as
    // characters, so "A%" is refused and "AB%" accepted; counting characters instead of bytes
    // keeps "é%" from passing as three.
    if (CharacterCount(KeyName_LikePatern) < 3)
        return -1;
    // The backslash is the escape character, so a caller who means a literal underscore or percent
    // sign must write \_ or \%.
    bool done = SQLExecuteBound("delete from CONFIGURATION where ATTR_NAME like ? escape '\\'",
                                [&](IBPP::Statement& st) { st->Set(1, KeyName_LikePatern); });
    return done ? 0 : kExecuteFailed;
}

long TGameDBSrv::GetGlobalCreditStatus()
{
    return TryTransaction<long>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // An aggregate without grouping gives one row even when no counter matches, but its
            // sum is then NULL, which FirstValue turns into 0.
            st->Execute("select sum(COUNTER_VALUE) from DIGITAL_COUNTERS where COUNTER_INDEX=10 or COUNTER_INDEX=11");
            return static_cast<long>(FirstValue(st));
        },
        0, false);
}

bool TGameDBSrv::IsMachineRamCleared()
{
    return TryTransaction<bool>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // count skips NULL but includes zeros, so a counter standing at 0 still means not
            // cleared. True requires that none of the four indexes holds a value.
            st->Execute("select count(COUNTER_VALUE) from DIGITAL_COUNTERS where COUNTER_INDEX=51 or "
                        "COUNTER_INDEX=52 or COUNTER_INDEX=53 or COUNTER_INDEX=54");
            if (!st->Fetch())
                return false;
            // Starts at -1 so that a count which could not be read is not taken for zero.
            int32_t count = -1;
            st->Get(1, count);
            return count == 0;
        },
        false, false);
}

long TGameDBSrv::GetProfitCredits(const std::string& ClientIPLikeFilter, int32_t DaysCount)
{
    return TryTransaction<long>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // Two rows in a fixed order: the credits the clients gave to "ROULETTE", then those
            // they received from it.
            st->Prepare("select 1, coalesce(sum(CREDIT_VALUE), 0) from CREDIT_TRANSFERS where TO_IP like "
                        "'ROULETTE' and FROM_IP like ? and TIME_STAMP > dateadd(day, -cast(? as integer), "
                        "current_timestamp) and IS_CACHABLE = 1 "
                        "union all "
                        "select 2, coalesce(sum(CREDIT_VALUE), 0) from CREDIT_TRANSFERS where TO_IP like ? and "
                        "FROM_IP like 'ROULETTE' and TIME_STAMP > dateadd(day, -cast(? as integer), "
                        "current_timestamp) and IS_CACHABLE = 1 "
                        "order by 1");
            // Placeholders are positional, so the filter and the day count are bound once for each
            // half of the union.
            st->Set(1, ClientIPLikeFilter);
            st->Set(2, DaysCount);
            st->Set(3, ClientIPLikeFilter);
            st->Set(4, DaysCount);
            st->Execute();
            // The leading 1 and 2 in the query exist only for the ordering, since a union promises
            // none. That makes sums[0] the credits given and sums[1] those received.
            int64_t sums[2] = {0, 0};
            for (int row = 0; row < 2 && st->Fetch(); ++row)
                st->Get(2, sums[row]);
            // Seen from the clients: 900 given and 650 received make -250.
            return static_cast<long>(sums[1] - sums[0]);
        },
        0, false);
}

double TGameDBSrv::GetLifetimeAverageBet()
{
    return TryTransaction<double>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // The cast keeps the fraction, so 7 bet over 2 games gives 3.5 and not 3. Zero games
            // are replaced by 1 to avoid a division by zero. If either counter has no row, the
            // join is empty and the average stays 0.0.
            st->Execute("select total_bet/cast(total_games as NUMERIC(18,4)) as average_bet from \t\t\t\t (select "
                        "coalesce(RES_COUNTER_VALUE,0) as total_bet \t\t\t\t from GET_DIGITAL_CNT('TERMINAL%', 53)), "
                        "\t\t\t\t (select case RES_COUNTER_VALUE when 0 then 1 else RES_COUNTER_VALUE end as "
                        "total_games \t\t\t\t from GET_DIGITAL_CNT('TERMINAL%', 300));");
            double average = 0.0;
            if (st->Fetch())
                st->Get(1, average);
            return average;
        },
        0.0, false);
}
