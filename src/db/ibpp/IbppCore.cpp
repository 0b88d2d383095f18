// Exceptions, version check, parameter blocks and the prepare observer of the access layer.
#include "IbppInternal.h"

#include <mutex>
#include <sstream>

namespace IBPP {

// The lowest byte is ignored: 0x02050301 matches 0x020503FF, but not 0x02050400.
bool CheckVersion(uint32_t appVersion)
{
    return (appVersion & 0xFFFFFF00u) == (Version & 0xFFFFFF00u);
}

// Puts both parts into one number: a 2.5 client library gives 25.
int GDSVersion()
{
    return isc_get_client_major_version() * 10 + isc_get_client_minor_version();
}

Exception::Exception(std::string context, std::string message)
    : mContext(std::move(context)), mMessage(std::move(message))
{
    // Reads the members, because the constructor arguments have already been moved from.
    mWhat = "*** IBPP::Exception ***\nContext: " + mContext + "\nMessage: " + mMessage;
}

SQLException::SQLException(std::string context, std::string message, int sqlCode, int engineCode,
                           std::string engineMessage, bool linkLost)
    : Exception(std::move(context), std::move(message)), mSqlCode(sqlCode), mEngineCode(engineCode),
      mLinkLost(linkLost)
{
    // Replaces the text the base constructor built. Context and message come from the accessors,
    // since the arguments were moved into the base.
    std::ostringstream text;
    text << "*** IBPP::SQLException ***\nContext: " << Origin() << "\n";
    if (*ErrorMessage())
        text << "Message: " << ErrorMessage() << "\n";
    text << "SQL Code: " << sqlCode << "\nEngine Code: " << engineCode
         << "\nEngine Message:\n" << engineMessage;
    SetWhat(text.str());
}

Timestamp::Timestamp(int year, int month, int day, int hour, int minute, int second,
                     int tenthousandths)
    : mYear(year), mMonth(month), mDay(day), mHour(hour), mMinute(minute), mSecond(second),
      mTenThousandths(tenthousandths)
{
}

bool Timestamp::operator==(const Timestamp& o) const
{
    return mYear == o.mYear && mMonth == o.mMonth && mDay == o.mDay && mHour == o.mHour &&
           mMinute == o.mMinute && mSecond == o.mSecond && mTenThousandths == o.mTenThousandths;
}

namespace {
// Guards gObserver, which one thread may replace while another prepares a statement.
std::mutex gObserverMutex;
std::function<void(const std::string&)> gObserver;
}  // namespace

void SetPrepareObserver(std::function<void(const std::string& sql)> observer)
{
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObserver = std::move(observer);
}

namespace {
// One record per thread: a loss is visible only to the thread whose call failed, so
// LinkLossPending and TakeLinkLoss must be called on that same thread.
thread_local LinkLoss tLinkLoss;
}  // namespace

bool IsLinkLossCode(long engineCode)
{
    switch (engineCode) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_net_connect_err:
    case isc_net_server_shutdown:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_shutdown:
    case isc_att_shutdown:
    case isc_cancelled:
    case isc_bad_db_handle:
    case isc_unavailable:
        return true;
    default:
        return false;
    }
}

// Hands the record over once: it is reset here, so a second call reports no loss until another one
// is recorded. LinkLossPending looks without resetting.
LinkLoss TakeLinkLoss()
{
    LinkLoss taken = tLinkLoss;
    tLinkLoss = LinkLoss();
    return taken;
}

bool LinkLossPending()
{
    return tLinkLoss.Lost;
}

namespace detail {

void RecordLinkLoss(int sqlCode, int engineCode, const std::string& message)
{
    tLinkLoss = LinkLoss{true, sqlCode, engineCode, message};
}

void NotifyPrepared(const std::string& sql)
{
    std::function<void(const std::string&)> observer;
    {
        // The observer is copied under the lock and called after it is released. An observer that
        // prepares a statement or sets a new observer would otherwise deadlock on the mutex. A
        // replaced observer may therefore still receive a call already under way.
        std::lock_guard<std::mutex> lock(gObserverMutex);
        observer = gObserver;
    }
    if (observer)
        observer(sql);
}

std::string Status::Text() const
{
    std::string text;
    char line[1024];
    // fb_interpret advances this pointer by one message per call and returns 0 at the end, so a
    // local copy is used and the vector stays intact.
    const ISC_STATUS* cursor = vector;
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

bool Status::LinkLost() const
{
    // Error codes follow isc_arg_gds; the other arguments (texts, numbers) are skipped in pairs.
    for (size_t i = 0; i + 1 < ISC_STATUS_LENGTH && vector[i] != isc_arg_end; i += 2) {
        // Looks at each error code in the vector, not just the first, so a lost link reported
        // behind a more general error is found too.
        if (vector[i] == isc_arg_gds && IsLinkLossCode(vector[i + 1]))
            return true;
        // This argument takes three slots: with the loop's own step of 2, index 2 moves on to 5,
        // where the next argument starts.
        if (vector[i] == isc_arg_cstring)
            ++i;  // length, then the text
    }
    return false;
}

void ThrowSQL(const char* context, const Status& status, const std::string& message)
{
    int sqlCode = static_cast<int>(isc_sqlcode(status.vector));
    int engineCode = static_cast<int>(status.vector[1]);
    const std::string text = status.Text();
    // Recorded before the throw, so the thread can still learn of the loss when the exception is
    // caught and dropped on the way. Only the first line of the text is kept; without a line
    // break, find gives npos and substr keeps it whole.
    const bool linkLost = status.LinkLost();
    if (linkLost)
        RecordLinkLoss(sqlCode, engineCode, text.substr(0, text.find('\n')));
    throw SQLException(context, message, sqlCode, engineCode, text, linkLost);
}

void ThrowLogic(const char* context, const std::string& message)
{
    throw LogicException(context, message);
}

void ParamBlock::Text(uint8_t tag, const std::string& value)
{
    // The length is stored in a single byte. The check comes before the first push, so a refused
    // value leaves the block unchanged.
    if (value.size() > 255)
        ThrowLogic("ParamBlock", "Value longer than 255 bytes");
    mBytes.push_back(tag);
    mBytes.push_back(static_cast<uint8_t>(value.size()));
    mBytes.insert(mBytes.end(), value.begin(), value.end());
}

void ParamBlock::LongText(uint8_t tag, const std::string& value)
{
    if (value.size() > 65535)
        ThrowLogic("ParamBlock", "Value longer than 65535 bytes");
    mBytes.push_back(tag);
    // The two-byte length goes low byte first: 300 is written as 44, 1.
    mBytes.push_back(static_cast<uint8_t>(value.size() & 0xFF));
    mBytes.push_back(static_cast<uint8_t>(value.size() >> 8));
    mBytes.insert(mBytes.end(), value.begin(), value.end());
}

void ParamBlock::Int(uint8_t tag, uint32_t value)
{
    mBytes.push_back(tag);
    mBytes.push_back(4);
    // Shifting fixes the order as low byte first whatever the host uses: 1000 becomes 232, 3, 0,
    // 0.
    for (int i = 0; i < 4; ++i)
        mBytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace detail
}  // namespace IBPP
