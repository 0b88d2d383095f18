/*
 * Looks through outgoing GetGameState answers and writes one line when a game's win number first
 * appears in them.
 */
#include "TWinNumberStamp.h"

#include "RPC_Status.h"

#include <chrono>

using XmlRpc::XmlRpcValue;

namespace
{
// The highest win number a wheel has (37: double zero).
const int kHighestNumber = 37;

bool IntAt(XmlRpcValue& array, int index, int& out)
{
    if (array.size() <= index || array[index].getType() != XmlRpcValue::TypeInt)
        return false;
    out = static_cast<int>(array[index]);
    return true;
}
} // namespace

TWinNumberStamp::TWinNumberStamp(const std::string& path)
{
    if (!path.empty())
        mFile = std::fopen(path.c_str(), "w");
}

TWinNumberStamp::~TWinNumberStamp()
{
    if (mFile)
        std::fclose(mFile);
}

void TWinNumberStamp::Note(const std::string& method, const TRpcAnswer& answer)
{
    if (!mFile || method != "GetGameState" || answer.kind != TRpcAnswer::REPLY || !answer.RawValueXml.empty())
        return;
    XmlRpcValue state = answer.Value;
    if (state.getType() != XmlRpcValue::TypeArray)
        return;
    int gameId = 0, number = -1;
    // A state without a valid number leaves mGameId alone, so the game can still be stamped later:
    // game 7 with -1 writes nothing, then with 17 one line, and its next replies none.
    if (!IntAt(state, GAME_ID, gameId) || !IntAt(state, GAME_WIN_NUM, number) || number < 0 ||
        number > kHighestNumber || gameId == mGameId)
        return;
    mGameId = gameId;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(mFile, "%lld %d %d\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()), gameId,
                 number);
    // Flushed line by line, so that a reader sees the stamp while the simulator still runs.
    std::fflush(mFile);
}
