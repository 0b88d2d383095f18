// Exceptions, version check, parameter blocks and the prepare observer of the access layer.
#include "IbppInternal.h"

#include <mutex>
#include <sstream>

namespace IBPP {

bool CheckVersion(uint32_t appVersion)
{
    return (appVersion & 0xFFFFFF00u) == (Version & 0xFFFFFF00u);
}

int GDSVersion()
{
    return isc_get_client_major_version() * 10 + isc_get_client_minor_version();
}

Exception::Exception(std::string context, std::string message)
    : mContext(std::move(context)), mMessage(std::move(message))
{
    mWhat = "*** IBPP::Exception ***\nContext: " + mContext + "\nMessage: " + mMessage;
}

SQLException::SQLException(std::string context, std::string message, int sqlCode, int engineCode,
                           std::string engineMessage)
    : Exception(std::move(context), std::move(message)), mSqlCode(sqlCode), mEngineCode(engineCode)
{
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
std::mutex gObserverMutex;
std::function<void(const std::string&)> gObserver;
}  // namespace

void SetPrepareObserver(std::function<void(const std::string& sql)> observer)
{
    std::lock_guard<std::mutex> lock(gObserverMutex);
    gObserver = std::move(observer);
}

namespace detail {

void NotifyPrepared(const std::string& sql)
{
    std::function<void(const std::string&)> observer;
    {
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
    const ISC_STATUS* cursor = vector;
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

void ThrowSQL(const char* context, const Status& status, const std::string& message)
{
    int sqlCode = static_cast<int>(isc_sqlcode(status.vector));
    int engineCode = static_cast<int>(status.vector[1]);
    throw SQLException(context, message, sqlCode, engineCode, status.Text());
}

void ThrowLogic(const char* context, const std::string& message)
{
    throw LogicException(context, message);
}

void ParamBlock::Byte(uint8_t tag, uint8_t value)
{
    mBytes.push_back(tag);
    mBytes.push_back(1);
    mBytes.push_back(value);
}

void ParamBlock::Text(uint8_t tag, const std::string& value)
{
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
    mBytes.push_back(static_cast<uint8_t>(value.size() & 0xFF));
    mBytes.push_back(static_cast<uint8_t>(value.size() >> 8));
    mBytes.insert(mBytes.end(), value.begin(), value.end());
}

void ParamBlock::Int(uint8_t tag, uint32_t value)
{
    mBytes.push_back(tag);
    mBytes.push_back(4);
    for (int i = 0; i < 4; ++i)
        mBytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace detail
}  // namespace IBPP
