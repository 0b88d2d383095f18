// A wheel controller's reply body of any bytes, as the client's connection hands it over: the body
// checks (size, nesting) and the library's parse, then the shape checks and the decoders of the
// game-state and cylinder replies. Nothing may crash, a refused body never reaches the parser, and
// whatever is decoded lies within the fields' ranges.
#include "FuzzCheck.h"
#include "RPC_Status.h"
#include "TCylinderStatus.h"
#include "TGameStatus.h"
#include "TGuardedRpcClient.h"
#include "TReplyLimits.h"
#include "TReplyShape.h"

#include <XmlRpc.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
// The library reports parse errors on standard error; a fuzzer feeds it little else.
class TSilentErrors : public XmlRpc::XmlRpcErrorHandler
{
public:
    void error(const char*) override {}
};

void DecodeGameState(const XmlRpc::XmlRpcValue& value)
{
    const auto checked = cvclientdrv::CheckGameStateReply(value);
    if (!checked)
        return;
    FUZZ_CHECK(checked->Size() >= cvclientdrv::MIN_GAME_STATE_ELEMENTS);
    FUZZ_CHECK(checked->Size() <= cvclientdrv::MAX_GAME_STATE_ELEMENTS);
    cvclientdrv::TGameStatus status;
    cvclientdrv::DecodeGameState(status, *checked);
    FUZZ_CHECK(status.WinNumber >= -1 && status.WinNumber <= 37);
    for (const std::string& text : status.JackpotStatus)
        FUZZ_CHECK(text.size() <= cvclientdrv::MAX_STORED_TEXT_BYTES);
    FUZZ_CHECK(status.VideoFilename.size() <= cvclientdrv::MAX_STORED_TEXT_BYTES);
    FUZZ_CHECK(status.NextVideoFilename.size() <= cvclientdrv::MAX_STORED_TEXT_BYTES);
    FUZZ_CHECK(status.VideoElapsedTime.size() <= cvclientdrv::MAX_STORED_TEXT_BYTES);
    for (int i = 0; i < status.WinNumHistory.size(); ++i)
    {
        const int number = static_cast<int>(status.WinNumHistory[i]);
        FUZZ_CHECK(number >= 0 && number <= 37);
    }
}

void DecodeCylinderState(const XmlRpc::XmlRpcValue& value)
{
    const auto checked = cvclientdrv::CheckCylinderStateReply(value);
    if (!checked)
        return;
    cvclientdrv::TCylinderStatus status;
    cvclientdrv::DecodeCylinderState(status, *checked);
    FUZZ_CHECK(status.SerialNumber == static_cast<uint16_t>((*checked)[SERIAL_NUMBER]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSilentErrors silent;
    XmlRpc::XmlRpcErrorHandler::setErrorHandler(&silent);
    XmlRpc::setVerbosity(0);

    const std::string body(reinterpret_cast<const char*>(data), size);
    XmlRpc::XmlRpcValue value;
    bool fault = false;
    cvclientdrv::TReplyRefusal why;
    const bool parsed = cvclientdrv::TGuardedRpcClient::ParseBody(body, value, fault, why);
    const cvclientdrv::TReplyRefusal limits = cvclientdrv::CheckReplyBody(body);
    if (limits)
        FUZZ_CHECK(!parsed && why.What == limits.What);
    if (size > cvclientdrv::MAX_REPLY_BODY_BYTES)
        FUZZ_CHECK(limits.What == cvclientdrv::TReplyRefusal::BODY_TOO_LARGE);
    if (!parsed || fault)
        return 0;
    DecodeGameState(value);
    DecodeCylinderState(value);
    return 0;
}
