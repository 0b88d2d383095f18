/*
 * Runs database commands one transaction at a time, on a connection that is opened at first use
 * and kept. The public commands hand Run a piece of work that prepares, binds and fetches; Run
 * supplies the statement, commits, and turns an exception into false and a logged message. True
 * therefore means that the transaction was committed, not that a jackpot procedure accepted the
 * command: that answer is in result and caption.
 */
#include "TGameRecorder.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

TGameRecorder::TGameRecorder(std::string server, std::string database, std::string user, std::string password,
                             std::string wheelId)
    : mServer(std::move(server)), mDatabase(std::move(database)), mUser(std::move(user)),
      mPassword(std::move(password)), mWheelId(std::move(wheelId))
{
}

bool TGameRecorder::OnLoopback(const std::string& server)
{
    const std::string host = server.substr(0, server.find('/'));
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

namespace
{
// The result code and caption of a jackpot procedure's row; false when it gave none.
bool ReadResult(IBPP::Statement& st, int& result, std::string& caption)
{
    // Without a row, result and caption keep what the caller put in them.
    if (!st->Fetch())
        return false;
    int32_t code = -4;
    st->Get(1, code);
    st->Get(2, caption);
    result = code;
    return true;
}
} // namespace

// Work reports failure by throwing. It writes into the caller's variables before the commit, so
// these may have changed even when Run returns false.
template <class Work>
bool TGameRecorder::Run(const char* what, Work work)
{
    try
    {
        if (!mDb)
        {
            // mDb is set before Connect can throw, so the clear in the catch block also keeps a
            // later call from using an unconnected handle.
            mDb = IBPP::DatabaseFactory(mServer, mDatabase, mUser, mPassword, "", "UTF8", "");
            mDb->Connect();
        }
        IBPP::Transaction tr = IBPP::TransactionFactory(mDb, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrWait);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(mDb, tr);
        work(st);
        st->Close();
        tr->Commit();
        mLastError.clear();
        return true;
    }
    catch (const std::exception& e)
    {
        const std::string error = std::string(what) + ": " + e.what();
        // A failure that repeats with the same text is printed once; a success empties mLastError,
        // so the same error is printed again after it.
        if (error != mLastError)
            std::fprintf(stderr, "wheelsim: game database %s\n", error.c_str());
        mLastError = error;
        mDb.clear();
        return false;
    }
}

bool TGameRecorder::OpenGame(int64_t& gameId)
{
    return Run("opening a game", [&](IBPP::Statement& st) {
        st->Prepare("SELECT RES_GAME_ID, RESULT FROM SRV_OPEN_GAME(?)");
        st->Set(1, mWheelId);
        st->Execute();
        // A row with game 17 and result 0 gives 17; no row, a NULL in either column or another
        // result throws, and nothing is committed.
        int32_t result = -1;
        // A getter answers true for NULL.
        if (!st->Fetch() || st->Get(2, result) || result != 0 || st->Get(1, gameId))
            throw IBPP::LogicException("SRV_OPEN_GAME", "no game opened");
    });
}

bool TGameRecorder::SaveState(int64_t gameId, int step, int winNumber)
{
    return Run("saving a game", [&](IBPP::Statement& st) {
        st->Prepare("SELECT RESULT FROM SRV_SAVE_STATE(?, ?, ?)");
        st->Set(1, gameId);
        st->Set(2, static_cast<int16_t>(step));
        st->Set(3, static_cast<int16_t>(winNumber < 0 ? -1 : winNumber));
        st->Execute();
        // Firebird runs a selectable procedure as its rows are fetched, so they are read to the
        // end to let it finish.
        while (st->Fetch())
        {
        }
    });
}

bool TGameRecorder::JackpotLevels(int maxLevels, int& levels)
{
    return Run("reading JACKPOT_ENABLE", [&](IBPP::Statement& st) {
        st->Prepare("SELECT ATTR_NUM_VALUE, ATTR_STRING_VALUE FROM CONFIGURATION "
                    "WHERE CLIENT_IP = 'GLOBAL' AND ATTR_NAME = 'JACKPOT_ENABLE'");
        st->Execute();
        // The text, when there is one, is the value (as the program reads its parameters).
        int64_t value = 0;
        if (st->Fetch())
        {
            // A text that is not NULL wins even when it is no number: atoll then gives 0.
            std::string text;
            if (!st->Get(2, text))
                value = std::atoll(text.c_str());
            else if (!st->IsNull(1))
                st->Get(1, value);
        }
        // Limited before the cast, so a large value cannot wrap: with maxLevels 4, 9 becomes 4 and
        // -1 becomes 0.
        levels = static_cast<int>(value < 0 ? 0 : (value > maxLevels ? maxLevels : value));
    });
}

bool TGameRecorder::Bet(const std::string& name, const std::string& client, int64_t cents, int& result, std::string& caption)
{
    return Run("betting into a jackpot", [&](IBPP::Statement& st) {
        st->Prepare("SELECT RES_RESULT, RES_CAPTION FROM J_BET(?, ?, ?)");
        st->Set(1, name);
        st->Set(2, client);
        st->Set(3, cents);
        st->Execute();
        ReadResult(st, result, caption);
    });
}

bool TGameRecorder::Gamble(const std::string& name, const std::string& client, int forceWinLose, int64_t probability,
                           int& result, std::string& caption, int64_t& winCents)
{
    return Run("settling a jackpot", [&](IBPP::Statement& st) {
        st->Prepare("SELECT RES_RESULT, RES_CAPTION, RES_WIN_CENTS FROM J_GAMBLE(?, ?, ?, ?)");
        st->Set(1, name);
        st->Set(2, client);
        st->Set(3, static_cast<int16_t>(forceWinLose));
        st->Set(4, probability);
        st->Execute();
        // winCents is written only when a row came with a value for it, so the caller must set it
        // beforehand.
        if (ReadResult(st, result, caption) && !st->IsNull(3))
            st->Get(3, winCents);
    });
}

bool TGameRecorder::OnOff(const std::string& name, int enabled, int& result, std::string& caption)
{
    return Run("switching a jackpot", [&](IBPP::Statement& st) {
        st->Prepare("SELECT RES_RESULT, RES_CAPTION FROM J_ON_OFF(?, ?)");
        st->Set(1, name);
        st->Set(2, static_cast<int16_t>(enabled));
        st->Execute();
        ReadResult(st, result, caption);
    });
}

bool TGameRecorder::Reset(const std::string& name, int& result, std::string& caption)
{
    return Run("resetting a jackpot", [&](IBPP::Statement& st) {
        st->Prepare("SELECT RES_RESULT, RES_CAPTION FROM J_RESET(?)");
        st->Set(1, name);
        st->Execute();
        ReadResult(st, result, caption);
    });
}

bool TGameRecorder::SetPot(const std::string& name, int64_t cents)
{
    return Run("setting a jackpot pot", [&](IBPP::Statement& st) {
        // Dividing by 100.0 keeps the cents: 12345 becomes 123.45. A name that matches no row
        // changes nothing and still gives true.
        st->Prepare("UPDATE JACKPOT_PHASE_DATA SET POT_VALUE_MONEY = ? / 100.0, LAST_UPDATE = CURRENT_TIMESTAMP "
                    "WHERE JACKPOT_ID = J_PHASE_OF(?)");
        st->Set(1, cents);
        st->Set(2, name);
        st->Execute();
    });
}

bool TGameRecorder::ReadLevel(int level, TJackpotLevel& out)
{
    return Run("reading a jackpot", [&](IBPP::Statement& st) {
        st->Prepare("SELECT CAST(P.POT_VALUE_MONEY * 100 AS BIGINT), CAST(P.RELOAD_POT_VALUE_MONEY * 100 AS BIGINT), "
                    "P.STATUS FROM JACKPOT_PHASE_DATA P WHERE P.JACKPOT_ID = J_PHASE_OF(?)");
        st->Set(1, LevelName(level));
        st->Execute();
        // Starts from the defaults, so a level without a row comes out as 0, 0 and "OFF" instead
        // of keeping an earlier reading.
        TJackpotLevel read;
        if (st->Fetch())
        {
            st->Get(1, read.PotCents);
            st->Get(2, read.ReloadCents);
            st->Get(3, read.Status);
        }
        out = read;
    });
}
