// Game-round procedures of the game database service and the log lines of one game. Client and
// wheel identifiers reach the database as bound parameters.
#include "TGameDBSrv.h"

namespace
{
constexpr int kNoRow = -4;

// The mark that begins every row of a long log message but its first (U+02C7), and the one that
// ends every row but its last.
const std::string kContinuedMark = "\xCB\x87";
const char kContinuesMark = '^';

int64_t GameNumber(uint64_t gameID)
{
    return static_cast<int64_t>(gameID);
}

bool BeginsWithContinuedMark(const std::string& text)
{
    return text.compare(0, kContinuedMark.size(), kContinuedMark) == 0;
}

bool EndsWithContinuesMark(const std::string& text)
{
    return !text.empty() && text.back() == kContinuesMark;
}

// Joins a message row to the text before it: without the "^" it ends with and the mark the row
// begins with.
void JoinRow(std::string& text, const std::string& row)
{
    if (EndsWithContinuesMark(text))
        text.pop_back();
    text += BeginsWithContinuedMark(row) ? row.substr(kContinuedMark.size()) : row;
}

// Reads every row of a statement; each row overwrites the result. -4 without a row.
template <class ReadRow>
int LastRow(IBPP::Statement& st, ReadRow&& read)
{
    st->Execute();
    int result = kNoRow;
    while (st->Fetch())
        result = read();
    return result;
}

int ReadInteger(IBPP::Statement& st, int column, int fallback)
{
    int32_t value = fallback;
    st->Get(column, value);
    return value;
}
} // namespace

int TGameDBSrv::OpenGame(uint64_t* pGameId, const std::string& RngID)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RES_GAME_ID, RESULT from SRV_OPEN_GAME(?)");
            st->Set(1, RngID);
            int result = kNoRow;
            return LastRow(st, [&] {
                if (pGameId != nullptr)
                {
                    int64_t game = 0;
                    if (!st->Get(1, game))
                        *pGameId = static_cast<uint64_t>(game);
                }
                result = ReadInteger(st, 2, result);
                return result;
            });
        },
        kNoRow, false);
}

int TGameDBSrv::CloseGame(const std::string& ClientID, uint64_t GameId)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RESULT from SRV_CLOSE_GAME(?, ?)");
            st->Set(1, ClientID);
            st->Set(2, GameNumber(GameId));
            int result = kNoRow;
            return LastRow(st, [&] { return result = ReadInteger(st, 1, result); });
        },
        kNoRow, false);
}

int TGameDBSrv::CountClientsInGame(const std::string& ClientID, uint64_t GameId, bool WithCreditOnly)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RES_CLIENTS, RES_CLIENTS_WITH_CREDIT from SRV_C_C_IN_GAME(?, ?)");
            st->Set(1, ClientID);
            st->Set(2, GameNumber(GameId));
            int result = kNoRow;
            return LastRow(st, [&] { return result = ReadInteger(st, WithCreditOnly ? 2 : 1, result); });
        },
        kNoRow, false);
}

int TGameDBSrv::SaveGameState(uint64_t GameId, int16_t GameStep, int16_t WinNumber)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select RESULT from SRV_SAVE_STATE(?, ?, ?)");
            st->Set(1, GameNumber(GameId));
            st->Set(2, GameStep);
            st->Set(3, static_cast<int16_t>(WinNumber < 0 ? -1 : WinNumber));
            int result = kNoRow;
            return LastRow(st, [&] { return result = ReadInteger(st, 1, result); });
        },
        kNoRow, false);
}

int TGameDBSrv::CountOpenGames(const std::string&)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            // Firebird 3 refuses empty parentheses after a procedure without inputs.
            st->Prepare("select RES_OPEN_GAMES from SRV_COUNT_OPEN_GAMES;");
            int result = kNoRow;
            return LastRow(st, [&] { return result = ReadInteger(st, 1, result); });
        },
        kNoRow, false);
}

int TGameDBSrv::GetLogByGameId(const std::string& ClientIP, uint64_t GameId, std::vector<GameLogEntry>& LogData)
{
    return TryTransaction<int>(
        [&](IBPP::Statement& st, IBPP::Transaction&) {
            st->Prepare("select LOG_TIME, LOG_MESSAGE from LOG where CLIENT_IP = ? and GAME_ID = ? order by LOG_ID");
            st->Set(1, ClientIP);
            st->Set(2, GameNumber(GameId));
            st->Execute();
            // Rows of one message arrive first row first (joined as they come) or, as the log
            // writer stores them, last row first: such continuation rows wait for their first row.
            bool continues = false;
            std::vector<GameLogEntry> waiting;
            auto flushWaiting = [&] {
                LogData.insert(LogData.end(), waiting.begin(), waiting.end());
                waiting.clear();
            };
            while (st->Fetch())
            {
                GameLogEntry row;
                st->Get(1, row.first);
                st->Get(2, row.second);
                if (BeginsWithContinuedMark(row.second))
                {
                    if (continues && waiting.empty())
                        JoinRow(LogData.back().second, row.second);
                    else
                        waiting.push_back(row);
                    continues = EndsWithContinuesMark(row.second);
                    continue;
                }
                if (!waiting.empty() && EndsWithContinuesMark(row.second))
                {
                    for (auto rest = waiting.rbegin(); rest != waiting.rend(); ++rest)
                        JoinRow(row.second, rest->second);
                    waiting.clear();
                    LogData.push_back(row);
                    continues = false;
                    continue;
                }
                flushWaiting();
                LogData.push_back(row);
                continues = EndsWithContinuesMark(row.second);
            }
            flushWaiting();
            return 0;
        },
        kNoRow, false);
}
