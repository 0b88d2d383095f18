// Jackpot commands. All of them need the controller in contact: out of contact they send nothing
// and return JACKPOT_NO_CONTACT, which no sent command ever returns.

#include "cvclient_cmd.h"

#include "cvclient_params.h"
#include "cvclient_queue.h"

using XmlRpc::XmlRpcValue;

namespace cvclientdrv
{

namespace
{
const char* const kSentToMaster = "Command sent to master";

// Queues a jackpot command without waiting; the description tells that it went out.
int SendJackpotCommand(ThInst h, const char* method, const XmlRpcValue& params, std::string& ResultDescription)
{
    // Tested before the contact check, which already needs the handle.
    if (!h)
        return -1;
    if (!IsServerCommunicationOK(h))
        return JACKPOT_NO_CONTACT;
    const int r = QueueCommand(h, method, &params, JACKPOT_QUEUE_FULL, JACKPOT_FAILURE);
    // On any other result the caller's description keeps its old content.
    if (r == 0)
        ResultDescription = kSentToMaster;
    return r;
}
} // namespace

// Waits for the controller's answer, unlike the other jackpot commands here. The answer holds the
// result, a description and the win, in that order. Both outputs are written only while an answer
// is decoded, so after an early return they still hold what the caller put there.
int jGamble(ThInst h, const std::string& JackpotName, const std::string& ClientIP, short ForceWinLoose,
            long Probability, long& WinCents, std::string& ResultDescription)
{
    if (!h)
        return -1;
    if (!IsServerCommunicationOK(h))
        return JACKPOT_NO_CONTACT;
    // Probability is a long, which can be wider than the 32 bits of an XML-RPC int.
    const XmlRpcValue params = Params({Text(JackpotName), Text(ClientIP), Int(ForceWinLoose), Low32(Probability)});
    const TWaitResults<int> results{JACKPOT_QUEUE_FULL, JACKPOT_TIMEOUT, JACKPOT_NO_RESULT, JACKPOT_FAILURE};
    return CallAndWait<int>(h, -1, "jGamble", &params, 3000, 10, results, [&](const XmlRpcValue& reply) {
        // The three elements are read into locals before an output is touched, so a failure while
        // reading cannot leave only one of the outputs updated.
        const int result = IntOf(ElementOf(reply, 0));
        std::string description = TextOf(ElementOf(reply, 1));
        // The win travels as an int, so the largest one that can be reported is 2147483647 cents.
        const int win = IntOf(ElementOf(reply, 2));
        ResultDescription = description;
        WinCents = win;
        return result;
    });
}

// A result of 0 says only that the bet was queued; whether the controller took it is not reported
// back.
int jBet(ThInst h, const std::string& JackpotName, const std::string& ClientIP, int32_t BetValueCents,
         std::string& ResultDescription)
{
    return SendJackpotCommand(h, "jBet", Params({Text(JackpotName), Text(ClientIP), Int(BetValueCents)}),
                              ResultDescription);
}

int jOnOff(ThInst h, const std::string& JackpotName, short Enabled, std::string& ResultDescription)
{
    return SendJackpotCommand(h, "jOnOff", Params({Text(JackpotName), Int(Enabled)}), ResultDescription);
}

int jReset(ThInst h, const std::string& JackpotName, std::string& ResultDescription)
{
    return SendJackpotCommand(h, "jReset", Params({Text(JackpotName)}), ResultDescription);
}

int jSetToValue(ThInst h, const std::string& JackpotName, int ToValueCents, std::string& ResultDescription)
{
    return SendJackpotCommand(h, "jSetToValue", Params({Text(JackpotName), Int(ToValueCents)}), ResultDescription);
}

} // namespace cvclientdrv
