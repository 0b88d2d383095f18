// Jackpot procedures of the game database service: bets, gambles, switching, resets, pots, status
// and the history of completed phases. Every name and client reaches the database as a bound
// parameter.
#include "TGameDBSrv.h"

#include "MyUtilsText.h"

namespace
{
// Serves both as "the procedure gave no row" and as the fallback value for TryTransaction, so
// callers cannot tell these two cases apart by the number.
constexpr int kNoRow = -4;

// Completed phases of every jackpot, newest first: pot in cents, strike time and the description
// cut to its first two sentences and its "Players" part.
const char* const kHistoryAll =
    "select cast(POT_VALUE_MONEY*100 as bigint) as POT_VALUE, (extract(year from LAST_UPDATE)||'-'||"
    "lpad(extract(month from LAST_UPDATE), 2, '0')||'-'||lpad(extract(day from LAST_UPDATE), 2, '0')||' '||"
    "lpad(extract(hour from LAST_UPDATE), 2, '0')||':'||lpad(extract(minute from LAST_UPDATE), 2, '0')) as "
    "LAST_UPDATE2, substring(DESCRIPTION FROM 1 FOR position('.', DESCRIPTION, position('.' in DESCRIPTION)+1))"
    "||' '|| iif (position('Players' in DESCRIPTION) > 0,substring(DESCRIPTION FROM position('Players' in "
    "DESCRIPTION)), '') as DESCRIPTION from JACKPOT_PHASE_DATA where STATUS='COMPLETED' ORDER BY LAST_UPDATE "
    "descending;";

// The winner of a phase is the text between "by" and "with" of its description, trimmed; a
// description without them gives an empty winner (a negative substring length would fail the
// whole query).
// Completed phases of the jackpots matching the bound LIKE pattern, newest first.
const char* const kHistoryOfJackpot =
    "select cast(POT_VALUE_MONEY*100 as bigint) as POT_VALUE, (extract(year from LAST_UPDATE)||'-'||"
    "lpad(extract(month from LAST_UPDATE), 2, '0')||'-'||lpad(extract(day from LAST_UPDATE), 2, '0')||' '||"
    "lpad(extract(hour from LAST_UPDATE), 2, '0')||':'||lpad(extract(minute from LAST_UPDATE), 2, '0')) as "
    "LAST_UPDATE2, iif(position('with' in DESCRIPTION) - position('by' in DESCRIPTION) >= 2 and "
    "position('by' in DESCRIPTION) > 0, trim(substring(DESCRIPTION FROM position('by' in DESCRIPTION) + 2 "
    "FOR(position('with' in DESCRIPTION) - position('by' in DESCRIPTION)) - 2)), '') as DESCRIPTION from "
    "JACKPOT_PHASE_DATA where STATUS='COMPLETED' and JACKPOT_ID like ? ORDER BY LAST_UPDATE descending;";

// Per jackpot name: the number of completed phases, the latest one's time, pot and winner. The
// latest phase is matched by its jackpot and state too, not by its time alone: a reset completes a
// phase and starts the next one at the same moment, and two jackpots may change at once.
const char* const kHistoryPerJackpot =
    "select jp2.J_ID, jp2.C_COUNT, (extract(year from jp2.LAST_UPDATE2)||'-'||lpad(extract(month from "
    "jp2.LAST_UPDATE2), 2, '0')||'-'||lpad(extract(day from jp2.LAST_UPDATE2), 2, '0')||' '||lpad(extract(hour "
    "from jp2.LAST_UPDATE2), 2, '0')||':'||lpad(extract(minute from jp2.LAST_UPDATE2), 2, '0')) as LAST_UPDATE2, "
    "cast(jp.POT_VALUE_MONEY*100 as bigint) as POT_VALUE, iif(position('with' in jp.DESCRIPTION) - "
    "position('by' in jp.DESCRIPTION) >= 2 and position('by' in jp.DESCRIPTION) > 0, trim(substring("
    "jp.DESCRIPTION FROM position('by' in jp.DESCRIPTION) + 2 FOR(position('with' in jp.DESCRIPTION) - "
    "position('by' in jp.DESCRIPTION)) - 2)), '') as WINNER from JACKPOT_PHASE_DATA jp, \t\t\t\t\t\t( select "
    "count(*) as C_COUNT, substring(JACKPOT_ID FROM 1 FOR position('_', JACKPOT_ID)-1) as J_ID, "
    "max(LAST_UPDATE) as LAST_UPDATE2 from JACKPOT_PHASE_DATA where STATUS = 'COMPLETED' group by J_ID ) jp2 "
    "WHERE jp.LAST_UPDATE = jp2.LAST_UPDATE2 AND jp.STATUS = 'COMPLETED' AND jp.JACKPOT_ID STARTING WITH "
    "jp2.J_ID || '_' ORDER BY jp2.J_ID;";

// The latest phase won and its winning clients.
const char* const kLastWin =
    "SELECT jd.POT_VALUE, jc.CLIENT_IP, jc.JACKPOT_ID FROM JACKPOT_CLIENTS jc, (SELECT FIRST 1 JACKPOT_ID, "
    "cast(POT_VALUE_MONEY*100 as bigint) as POT_VALUE FROM JACKPOT_PHASE_DATA WHERE STATUS='WIN' ORDER BY "
    "LAST_UPDATE descending) jd WHERE jc.JACKPOT_ID = jd.JACKPOT_ID AND jc.STATUS='WIN'";

// RES_RESULT of the fetched row, widened; the starting value when the column is NULL.
int ReadResult(IBPP::Statement& st, int column, int fallback = kNoRow)
{
    // Get leaves the variable alone when the column is NULL, so the preset value survives.
    int32_t result = fallback;
    st->Get(column, result);
    return result;
}

// Runs a selectable procedure that answers RES_RESULT and RES_CAPTION.
int ResultAndCaption(IBPP::Statement& st, std::string& caption)
{
    // The caller must have prepared the statement and bound its parameters. The select must return
    // the result first and the caption second. Without a row the caption keeps its old text.
    st->Execute();
    if (!st->Fetch())
        return kNoRow;
    int result = ReadResult(st, 1);
    st->Get(2, caption);
    return result;
}

// A gamble for the pot: the procedure and how its probability is bound differ.
template <class Probability>
int Gamble(IBPP::Statement& st, const char* sql, const std::string& JackpotName, const std::string& ClientIP,
           int16_t ForceWinLoose, const Probability& probability, int64_t& WinCents, std::string& ResultDescription)
{
    // Both gamble procedures take the same four parameters and return result, caption and win in
    // the same order. Only the type of the fourth value differs: an integer for J_GAMBLE, a
    // decimal text for J_GAMBLE2.
    st->Prepare(sql);
    st->Set(1, JackpotName);
    st->Set(2, ClientIP);
    st->Set(3, ForceWinLoose);
    st->Set(4, probability);
    st->Execute();
    // Without a row ResultDescription and WinCents keep what the caller put there, so WinCents has
    // a meaning only when a result other than kNoRow came back.
    if (!st->Fetch())
        return kNoRow;
    int result = ReadResult(st, 1);
    st->Get(2, ResultDescription);
    st->Get(3, WinCents);
    return result;
}

// Only lengthens: a list that is already longer keeps its size, and existing entries keep their
// values.
template <class T>
void GrowTo(std::vector<T>& list, size_t size)
{
    if (list.size() < size)
        list.resize(size);
}
} // namespace

// Unlike the other procedure calls here, a bet runs directly on CurrentStatement and opens no
// transaction of its own through TryTransaction. An exception therefore reaches the caller, who
// also decides about the transaction the bet belongs to.
int64_t TGameDBSrv::jBet(const std::string& JackpotName, const std::string& ClientIP, int64_t BetValueCents,
                         std::string& ResultDescription)
{
    IBPP::Statement& st = CurrentStatement;
    st->Prepare("select RES_RESULT, RES_CAPTION from J_BET(?, ?, ?)");
    st->Set(1, JackpotName);
    st->Set(2, ClientIP);
    st->Set(3, BetValueCents);
    return ResultAndCaption(st, ResultDescription);
}

// Returns the procedure's RES_RESULT and hands back the win through WinCents. The probability is
// bound as a whole number here; jGamble2 is the variant for fractions.
int64_t TGameDBSrv::jGamble(const std::string& JackpotName, const std::string& ClientIP, int16_t ForceWinLoose,
                            int64_t Probability, int64_t& WinCents, std::string& ResultDescription)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            return Gamble(st, "select RES_RESULT, RES_CAPTION, RES_WIN_CENTS from J_GAMBLE(?, ?, ?, ?)",
                          JackpotName, ClientIP, ForceWinLoose, Probability, WinCents, ResultDescription);
        },
        kNoRow, false);
}

int64_t TGameDBSrv::jGamble2(const std::string& JackpotName, const std::string& ClientIP, int16_t ForceWinLoose,
                             double Probability, int64_t& WinCents, std::string& ResultDescription)
{
    // The decimal text keeps the rounding to six places exact; the server converts it.
    const std::string probability = MyUtils::dtos(Probability, 6, false);
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            return Gamble(st, "select RES_RESULT, RES_CAPTION, RES_WIN_CENTS from J_GAMBLE2(?, ?, ?, ?)",
                          JackpotName, ClientIP, ForceWinLoose, probability, WinCents, ResultDescription);
        },
        kNoRow, false);
}

// Enabled goes to the procedure unchanged, and its caption comes back in ResultDescription.
int64_t TGameDBSrv::jOnOff(const std::string& JackpotName, int16_t Enabled, std::string& ResultDescription)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RES_RESULT, RES_CAPTION from J_ON_OFF(?, ?)");
            st->Set(1, JackpotName);
            st->Set(2, Enabled);
            return ResultAndCaption(st, ResultDescription);
        },
        kNoRow, false);
}

int64_t TGameDBSrv::jReset(const std::string& JackpotName, std::string& ResultDescription)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // The description is set before each step, so it names the point reached if an
            // exception ends the lambda: a failure in Prepare, Set or Execute leaves this text,
            // one in Fetch leaves the next. On success the procedure's caption replaces them.
            ResultDescription = "jReset: Statement execute error";
            st->Prepare("select RES_RESULT, RES_CAPTION from J_RESET(?)");
            st->Set(1, JackpotName);
            st->Execute();
            ResultDescription = "jReset: Statement fetch error";
            if (!st->Fetch())
            {
                // Marks the case in which the fetch worked but delivered no row, as distinct from
                // a fetch that threw.
                ResultDescription = "jReset: Statement fetch2 error";
                return kNoRow;
            }
            int result = ReadResult(st, 1);
            st->Get(2, ResultDescription);
            return result;
        },
        kNoRow, false);
}

// Writes the pot directly into the table without a jackpot procedure. The name is compared with
// the full JACKPOT_ID, unlike in jGetHistory, which adds a pattern to it. The result is 0 or -2,
// and the description parameter is not used.
int64_t TGameDBSrv::jSetToValue(const std::string& JackpotName, int64_t ToValueCents, std::string&)
{
    // The table holds money, not cents: 12345 cents become 123.45. Binding it as decimal text
    // leaves the conversion to the column's type to the server.
    const std::string money = MyUtils::dtos(static_cast<double>(ToValueCents) / 100.0, 6, false);
    bool done = SQLExecuteBound("update JACKPOT_PHASE_DATA set POT_VALUE_MONEY = ? where JACKPOT_ID = ?",
                                [&](IBPP::Statement& st) {
                                    st->Set(1, money);
                                    st->Set(2, JackpotName);
                                });
    return done ? 0 : -2;
}

int64_t TGameDBSrv::jGetStatus(const std::string& JackpotName, int64_t& PotValueCents, std::string& JackpotStatus,
                               int64_t& ClientsIn, int64_t& ClientsOut, int64_t& ClientsWin, int64_t& ClientsTimeout,
                               std::string& ResultDescription)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RES_POT_VALUE_CENTS, RES_JACKPOT_STATUS, RES_CLIENTS_IN, RES_CLIENTS_OUT, "
                        "RES_CLIENTS_WIN, RES_CLIENTS_TIMEOUT, RES_RESULT, RES_CAPTION from J_STATUS(?)");
            st->Set(1, JackpotName);
            st->Execute();
            // Without a row none of the output parameters is touched, so their content counts only
            // when the result is not kNoRow.
            if (!st->Fetch())
                return kNoRow;
            st->Get(1, PotValueCents);
            st->Get(2, JackpotStatus);
            st->Get(3, ClientsIn);
            st->Get(4, ClientsOut);
            st->Get(5, ClientsWin);
            st->Get(6, ClientsTimeout);
            // The result is the seventh column here, not the first as in the other procedures, so
            // ResultAndCaption cannot be used.
            int result = ReadResult(st, 7);
            st->Get(8, ResultDescription);
            return result;
        },
        kNoRow, false);
}

// Fills parallel lists, one entry per row of the procedure, where the same index in every list
// means the same jackpot. Rows are placed by their order of arrival, since the select returns no
// name.
int64_t TGameDBSrv::jGetStatus2(int32_t JackpotCount, std::vector<int64_t>& PotValueCents,
                                std::vector<int64_t>& RelaodPotValueCents, std::vector<std::string>& JackpotStatus,
                                std::vector<int64_t>& ClientsIn, std::vector<int64_t>& ClientsOut,
                                std::vector<int64_t>& ClientsWin, std::vector<int64_t>& ClientsTimeout,
                                std::vector<std::string>& ResultDescription)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // The procedure takes the count as text.
            st->Prepare("select RES_POT_VALUE_CENTS, RES_RELOAD_POT_VALUE_CENTS, RES_JACKPOT_STATUS, "
                        "RES_CLIENTS_IN, RES_CLIENTS_OUT, RES_CLIENTS_WIN, RES_CLIENTS_TIMEOUT, RES_RESULT, "
                        "RES_CAPTION from J_STATUS2(?);");
            st->Set(1, std::to_string(JackpotCount));
            st->Execute();
            // A negative count becomes 0; cast directly to size_t it would turn into a huge number
            // and the resizing below would fail.
            const size_t count = JackpotCount > 0 ? static_cast<size_t>(JackpotCount) : 0;
            // All lists must reach the full count before the loop, because the loop writes by
            // index and does not append. If fewer rows arrive than expected, the remaining entries
            // keep their old or default values.
            GrowTo(PotValueCents, count);
            GrowTo(RelaodPotValueCents, count);
            GrowTo(JackpotStatus, count);
            GrowTo(ClientsIn, count);
            GrowTo(ClientsOut, count);
            GrowTo(ClientsWin, count);
            GrowTo(ClientsTimeout, count);
            GrowTo(ResultDescription, count);
            int result = kNoRow;
            for (size_t row = 0; st->Fetch(); ++row)
            {
                // The result so far is the fallback, so a NULL in a later row does not wipe it
                // out. With row results 0, 1 and NULL the method returns 1; with no rows at all it
                // returns kNoRow.
                result = ReadResult(st, 8, result);
                // Extra rows would land beyond the guaranteed size of the lists. With a count of
                // 2, a third row still contributes its result but writes no entry.
                if (row >= count)
                    continue;
                st->Get(1, PotValueCents[row]);
                st->Get(2, RelaodPotValueCents[row]);
                st->Get(3, JackpotStatus[row]);
                st->Get(4, ClientsIn[row]);
                st->Get(5, ClientsOut[row]);
                st->Get(6, ClientsWin[row]);
                st->Get(7, ClientsTimeout[row]);
                st->Get(9, ResultDescription[row]);
            }
            return result;
        },
        kNoRow, false);
}

// ResultDescription may be null when the caller does not need the caption.
int64_t TGameDBSrv::jAddToPot(const std::string& JackpotName, int64_t PotToAddCents, int64_t ReloadPotToAddCents,
                              std::string* ResultDescription)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RES_RESULT, RES_CAPTION from J_ADD_TO_POT(?, ?, ?)");
            st->Set(1, JackpotName);
            st->Set(2, PotToAddCents);
            st->Set(3, ReloadPotToAddCents);
            // Takes the caption when no target was given, because ResultAndCaption needs a real
            // string to write to.
            std::string unused;
            return ResultAndCaption(st, ResultDescription != nullptr ? *ResultDescription : unused);
        },
        kNoRow, false);
}

// What JackpotWinners holds depends on the name: with a name it is the winner taken from the
// description, with an empty name the shortened description of the phases of all jackpots. The
// result is 0 even if there is no history.
int64_t TGameDBSrv::jGetHistory(const std::string& JackpotName, std::vector<int32_t>& JackpotValues,
                                std::vector<std::string>& JackpotWinners,
                                std::vector<std::string>& JackpotStrikeTimestamps)
{
    // Cleared together and before the query, so the lists start at the same length and hold no
    // entries of an earlier call if the query fails.
    JackpotValues.clear();
    JackpotWinners.clear();
    JackpotStrikeTimestamps.clear();
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            if (JackpotName.empty())
            {
                st->Prepare(kHistoryAll);
            }
            else
            {
                st->Prepare(kHistoryOfJackpot);
                // The pattern needs at least one character after the name: for "ABC" the ID
                // "ABC_1" matches, while "ABC" alone does not.
                st->Set(1, JackpotName + "_%");
            }
            st->Execute();
            while (st->Fetch())
            {
                // Declared inside the loop so that a NULL column gives 0 or an empty text and not
                // the value of the row before.
                int32_t cents = 0;
                std::string when, description;
                st->Get(1, cents);
                st->Get(2, when);
                st->Get(3, description);
                // Each row adds exactly one entry to each list; this keeps value, time and winner
                // of one phase at the same index.
                JackpotValues.push_back(cents);
                JackpotStrikeTimestamps.push_back(when);
                JackpotWinners.push_back(description);
            }
            return 0;
        },
        kNoRow, false);
}

// Adds one entry per jackpot name to the map, where the name is the part of JACKPOT_ID before the
// underscore: "ABC_7" counts under "ABC". The map is not cleared, so entries for names the query
// does not return stay as they were.
int64_t TGameDBSrv::jGetHistory2(std::map<std::string, std::array<std::string, 4>>& JackpotData)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Execute(kHistoryPerJackpot);
            while (st->Fetch())
            {
                std::string name, when, winner;
                int32_t count = 0;
                int32_t cents = 0;
                st->Get(1, name);
                st->Get(2, count);
                st->Get(3, when);
                st->Get(4, cents);
                st->Get(5, winner);
                // The order in the array is fixed for the readers: number of completed phases,
                // time of the latest, its pot and its winner. A pot of 12345 cents is formatted
                // from 123.45. If two phases of a name share the latest time, the row read last
                // stays.
                JackpotData[name] = {std::to_string(count), when,
                                     MyUtils::currency2string(static_cast<double>(cents) / 100.0), winner};
            }
            return 0;
        },
        kNoRow, false);
}

// The jackpot name is ignored: the answer concerns the latest won phase of all jackpots, and
// JackpotID tells which one it was.
int64_t TGameDBSrv::jGetWinData(const std::string&, int32_t& JackpotValue, std::string& JackpotWinner,
                                std::string& JackpotID)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Execute(kLastWin);
            // Each row overwrites the one before, so with several winning clients the last one
            // read is returned. Without a win the outputs stay untouched and the result is still
            // 0, so callers should preset them to recognise this case.
            while (st->Fetch())
            {
                st->Get(1, JackpotValue);
                st->Get(2, JackpotWinner);
                st->Get(3, JackpotID);
            }
            return 0;
        },
        kNoRow, false);
}
