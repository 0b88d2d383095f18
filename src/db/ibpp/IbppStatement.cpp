// Statements of the access layer: prepare, bound parameters, execution, fetching, typed getters.
#include "IbppStatementImpl.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace IBPP {
namespace detail {

namespace {

// Runs SQL statements through the client library's DSQL calls and converts values between C++
// types and the engine's column formats. Prepare describes columns and parameters and lays out the
// row buffer, the Set methods store parameter values, Execute binds them and runs the statement,
// and Fetch brings the next row into the buffer the Get methods read. mResult records where the
// statement stands in its result set, and mRow whether the buffer holds a readable row. Preparing
// again or closing discards the parameters, buffers and result, while the parameter values survive
// repeated executions.
constexpr short kDialect = 3;
constexpr int kMaxText = 32765;  // the engine's limit for a VARYING value

// The lowest bit of sqltype only says that the value may be NULL. Clearing it lets the type be
// compared with the SQL_ constants: 497 becomes 496, SQL_LONG.
int BaseType(const XSQLVAR& var) { return var.sqltype & ~1; }

bool IsTextType(int type) { return type == SQL_TEXT || type == SQL_VARYING; }

// Exact for exponents 0 to 18; 10 to the 19th does not fit an int64_t. A zero or negative exponent
// gives 1.
int64_t PowerOfTen(int exponent)
{
    int64_t p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// The raw integer of a SHORT, LONG or INT64 column.
int64_t RawInteger(const XSQLVAR& var)
{
    switch (BaseType(var)) {
    case SQL_SHORT: { int16_t v; std::memcpy(&v, var.sqldata, sizeof v); return v; }
    case SQL_LONG: { int32_t v; std::memcpy(&v, var.sqldata, sizeof v); return v; }
    default: { int64_t v; std::memcpy(&v, var.sqldata, sizeof v); return v; }
    }
}

bool IsIntegerType(int type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

// Writes a scaled integer as decimal text without going through floating point, so no digit is
// lost. With scale -2, 12345 gives "123.45"; with scale 2, 12 gives "1200".
std::string ScaledText(int64_t raw, int scale)
{
    if (scale >= 0) {
        std::string text = std::to_string(raw);
        // Zero stays "0" instead of becoming "000".
        if (raw != 0)
            text.append(static_cast<size_t>(scale), '0');
        return text;
    }
    int digits = -scale;
    bool negative = raw < 0;
    // Negated as unsigned, because the smallest int64_t has no positive counterpart.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string body = std::to_string(magnitude);
    // Pads with zeros until one digit stands before the point: for raw -5 and scale -2, "5"
    // becomes "005", then "0.05", and the result is "-0.05".
    if (body.size() <= static_cast<size_t>(digits))
        body.insert(0, static_cast<size_t>(digits) + 1 - body.size(), '0');
    body.insert(body.size() - static_cast<size_t>(digits), ".");
    return negative ? "-" + body : body;
}

// Decodes through struct tm, which has no field for fractions of a second, so these are taken from
// the raw value. The type must be a timestamp, date or time, since everything but the first two is
// read as a time.
void DecodeTimestamp(const XSQLVAR& var, Timestamp& value)
{
    struct tm t {};
    int sub = 0;
    switch (BaseType(var)) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, var.sqldata, sizeof ts);
        isc_decode_timestamp(&ts, &t);
        // The time part counts ten-thousandths of a second, so the remainder is the fraction:
        // 36000005 is 01:00:00 plus 5 ten-thousandths.
        sub = static_cast<int>(ts.timestamp_time % 10000);
        break;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, var.sqldata, sizeof d);
        isc_decode_sql_date(&d, &t);
        break;
    }
    default: {
        ISC_TIME tm;
        std::memcpy(&tm, var.sqldata, sizeof tm);
        isc_decode_sql_time(&tm, &t);
        sub = static_cast<int>(tm % 10000);
        // A time has no date of its own. These values make it 1900-01-01 after the offsets are
        // added below.
        t.tm_year = 0;
        t.tm_mon = 0;
        t.tm_mday = 1;
        break;
    }
    }
    value = Timestamp(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                      sub);
}

}  // namespace

// Allocates one zeroed block for the descriptor header and its variable entries. At least one
// entry is reserved, and sqln tells the client library how many it may fill.
Sqlda::Sqlda(int capacity) : mBytes(XSQLDA_LENGTH(capacity < 1 ? 1 : capacity), 0)
{
    get()->version = SQLDA_VERSION1;
    get()->sqln = static_cast<ISC_SHORT>(capacity < 1 ? 1 : capacity);
}

StatementImpl::StatementImpl(std::shared_ptr<DatabaseImpl> db, std::shared_ptr<TransactionImpl> tr)
    : mDatabase(std::move(db)), mTransaction(std::move(tr))
{
}

StatementImpl::~StatementImpl()
{
    // Frees the engine's statement while mDatabase, which this object shares, still exists.
    Inactivate();
}

// Returns the object to its unprepared state and releases the engine's statement. It can be called
// repeatedly, because the handle is zero afterwards; a later Prepare allocates a new one.
void StatementImpl::Inactivate()
{
    // Without an attachment there is nothing to free on the server, so the handle is just
    // forgotten.
    if (mHandle != 0 && mDatabase->Connected()) {
        Status status;
        isc_dsql_free_statement(status.get(), &mHandle, DSQL_drop);
    }
    mHandle = 0;
    Forget();
    mSql.clear();
}

void StatementImpl::Close()
{
    Inactivate();
}

// Resets all that was derived from the prepared text but leaves mHandle alone, so Prepare can
// reuse it. Descriptors and buffers go together because mOut points into mColumnBytes and
// mColumnIndicators.
void StatementImpl::Forget()
{
    mPrepared = false;
    mType = stUnknown;
    mIn = Sqlda();
    mOut = Sqlda();
    mParams.clear();
    mColumnBytes.clear();
    mColumnIndicators.clear();
    mResult = Result::None;
    mRow = false;
}

void StatementImpl::RequireTransaction(const char* context) const
{
    if (!mDatabase->Connected())
        ThrowLogic(context, "The database is not connected");
    // The transaction pointer may be empty: a statement can be created without one, but neither
    // prepared nor executed.
    if (!mTransaction || !mTransaction->Started())
        ThrowLogic(context, "Transaction not started");
}

void StatementImpl::RequirePrepared(const char* context) const
{
    if (!mPrepared || mHandle == 0)
        ThrowLogic(context, "No statement has been prepared");
}

// DSQL_close ends only the cursor; the statement stays prepared and can be executed again, unlike
// after DSQL_drop in Inactivate.
void StatementImpl::CloseCursor()
{
    if (mResult == Result::CursorOpen && mHandle != 0) {
        // The engine closes cursors itself when their transaction ends: errors mean just that.
        Status status;
        isc_dsql_free_statement(status.get(), &mHandle, DSQL_close);
    }
    mResult = Result::None;
    mRow = false;
}

// Replaces the current statement with a new one. mPrepared is set only at the end, so a failure on
// the way leaves an object that RequirePrepared rejects, while an allocated handle is kept for the
// next attempt.
void StatementImpl::Prepare(const std::string& sql)
{
    RequireTransaction("Statement::Prepare");
    if (sql.empty())
        ThrowLogic("Statement::Prepare", "Empty SQL text");
    // The cursor must be closed before Forget, which resets mResult, the only record that one is
    // open.
    CloseCursor();
    Forget();
    Status status;
    if (mHandle == 0) {
        isc_dsql_allocate_statement(status.get(), mDatabase->Handle(), &mHandle);
        if (status.Failed()) {
            mHandle = 0;
            ThrowSQL("Statement::Prepare", status, "Cannot allocate a statement");
        }
    }
    // Length 0 makes the client library read the text up to its terminating NUL. The call also
    // describes the output columns into mOut.
    isc_dsql_prepare(status.get(), mTransaction->Handle(), &mHandle, 0, sql.c_str(), kDialect,
                     mOut.get());
    if (status.Failed())
        ThrowSQL("Statement::Prepare", status, sql);
    // The library reports the true number of columns even if they do not fit, but fills in only
    // sqln entries. With more columns than that, the descriptor is enlarged and described again;
    // the parameters below go the same way.
    if (mOut.count() > mOut.get()->sqln) {
        mOut = Sqlda(mOut.count());
        isc_dsql_describe(status.get(), &mHandle, 1, mOut.get());
        if (status.Failed())
            ThrowSQL("Statement::Prepare", status, sql);
    }
    isc_dsql_describe_bind(status.get(), &mHandle, 1, mIn.get());
    if (status.Failed())
        ThrowSQL("Statement::Prepare", status, sql);
    if (mIn.count() > mIn.get()->sqln) {
        mIn = Sqlda(mIn.count());
        isc_dsql_describe_bind(status.get(), &mHandle, 1, mIn.get());
        if (status.Failed())
            ThrowSQL("Statement::Prepare", status, sql);
    }
    mType = QueryType();
    SetupColumns();
    mParams.assign(static_cast<size_t>(mIn.count()), ParamValue());
    for (int i = 0; i < mIn.count(); ++i) {
        const XSQLVAR& var = mIn.var(i);
        ParamValue& p = mParams[static_cast<size_t>(i)];
        // A copy of the description is kept because BindParams overwrites the type, scale, subtype
        // and length in mIn with those of the value supplied. Later executions still need the
        // original.
        p.describedType = static_cast<short>(var.sqltype & ~1);
        p.describedScale = var.sqlscale;
        p.describedSubtype = var.sqlsubtype;
        p.describedLength = var.sqllen;
    }
    mSql = sql;
    mPrepared = true;
    NotifyPrepared(mSql);
}

// Asks the engine for the kind of statement instead of parsing the SQL. Execute relies on the
// answer to decide whether to open a cursor.
STT StatementImpl::QueryType()
{
    char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    Status status;
    isc_dsql_sql_info(status.get(), &mHandle, 1, &item, sizeof buffer, buffer);
    if (status.Failed())
        ThrowSQL("Statement::Prepare", status, "Cannot read the statement type");
    if (buffer[0] != isc_info_sql_stmt_type)
        return stUnknown;
    // The reply is the item code, a two-byte length and then the value, least significant byte
    // first.
    short len = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    switch (isc_vax_integer(buffer + 3, len)) {
    case isc_info_sql_stmt_select: return stSelect;
    case isc_info_sql_stmt_select_for_upd: return stSelectUpdate;
    case isc_info_sql_stmt_insert: return stInsert;
    case isc_info_sql_stmt_update: return stUpdate;
    case isc_info_sql_stmt_delete: return stDelete;
    case isc_info_sql_stmt_ddl: return stDDL;
    case isc_info_sql_stmt_exec_procedure: return stExecProcedure;
    case isc_info_sql_stmt_set_generator: return stSetGenerator;
    case isc_info_sql_stmt_savepoint: return stSavePoint;
    // These can be prepared, but Execute refuses them: transactions are started and ended through
    // TransactionImpl, which keeps the handle.
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback: return stUnsupported;
    default: return stUnknown;
    }
}

// Gives every column a place in one shared buffer, in two passes: the first adds up the sizes, the
// second hands out addresses. The buffer must not be resized afterwards, as the descriptors keep
// raw pointers into it.
void StatementImpl::SetupColumns()
{
    size_t total = 0;
    for (int i = 0; i < mOut.count(); ++i) {
        XSQLVAR& var = mOut.var(i);
        // sqllen of a VARYING column leaves out its two-byte length prefix. A VARCHAR of 10 bytes
        // needs 12 and, rounded up to a multiple of 8, takes 16. The second pass must compute the
        // same sizes.
        size_t size = static_cast<size_t>(var.sqllen) + (BaseType(var) == SQL_VARYING ? 2 : 0);
        total += (size + 7) / 8 * 8;
    }
    mColumnBytes.assign(total, 0);
    mColumnIndicators.assign(static_cast<size_t>(mOut.count()), 0);
    size_t offset = 0;
    for (int i = 0; i < mOut.count(); ++i) {
        XSQLVAR& var = mOut.var(i);
        size_t size = static_cast<size_t>(var.sqllen) + (BaseType(var) == SQL_VARYING ? 2 : 0);
        var.sqldata = mColumnBytes.data() + offset;
        var.sqltype |= 1;  // always ask for the NULL indicator
        var.sqlind = &mColumnIndicators[static_cast<size_t>(i)];
        offset += (size + 7) / 8 * 8;
    }
}

// Points the input descriptor at the stored values. This is done at each execution because a Set
// call may have moved a value's bytes or changed its type since the last one. Any parameter never
// set stops the execution.
void StatementImpl::BindParams()
{
    for (int i = 0; i < mIn.count(); ++i) {
        ParamValue& p = mParams[static_cast<size_t>(i)];
        XSQLVAR& var = mIn.var(i);
        if (p.kind == ParamValue::Unset)
            ThrowLogic("Statement::Execute", "Parameter " + std::to_string(i + 1) + " not set");
        p.indicator = p.kind == ParamValue::Null ? -1 : 0;
        var.sqlind = &p.indicator;
        var.sqldata = p.bytes.data();
        // A supplied value is unscaled, whatever the parameter's own scale; the engine converts it
        // to the target. Only NULL takes over the full description.
        var.sqlscale = 0;
        var.sqlsubtype = 0;
        var.sqllen = static_cast<ISC_SHORT>(p.bytes.size());
        switch (p.kind) {
        case ParamValue::Null:
            var.sqltype = static_cast<ISC_SHORT>(p.describedType | 1);
            var.sqlscale = p.describedScale;
            var.sqlsubtype = p.describedSubtype;
            var.sqllen = p.describedLength;
            break;
        case ParamValue::Text:
            var.sqltype = SQL_VARYING | 1;
            // The two-byte prefix is part of the data but not of sqllen.
            var.sqllen = static_cast<ISC_SHORT>(p.bytes.size() - 2);
            // Text keeps the parameter's character set; for other targets the engine converts.
            if (IsTextType(p.describedType))
                var.sqlsubtype = p.describedSubtype;
            break;
        case ParamValue::Short: var.sqltype = SQL_SHORT | 1; break;
        case ParamValue::Long: var.sqltype = SQL_LONG | 1; break;
        case ParamValue::Int64: var.sqltype = SQL_INT64 | 1; break;
        case ParamValue::Float: var.sqltype = SQL_FLOAT | 1; break;
        case ParamValue::Double: var.sqltype = SQL_DOUBLE | 1; break;
        case ParamValue::Boolean: var.sqltype = SQL_BOOLEAN | 1; break;
        case ParamValue::Stamp: var.sqltype = SQL_TIMESTAMP | 1; break;
        case ParamValue::Unset: break;
        }
    }
}

// Runs the prepared statement with the current parameter values. A select only opens a cursor, and
// its rows come with Fetch. Anything else runs to its end here, and a returned row lands in the
// column buffer at once.
void StatementImpl::Execute()
{
    RequirePrepared("Statement::Execute");
    RequireTransaction("Statement::Execute");
    if (mType == stUnsupported)
        ThrowLogic("Statement::Execute", "Transaction control statements are not supported");
    // A cursor left open by an earlier execution would make the engine reject the new one.
    CloseCursor();
    BindParams();
    XSQLDA* in = mIn.count() > 0 ? mIn.get() : nullptr;
    Status status;
    if (mType == stSelect || mType == stSelectUpdate) {
        isc_dsql_execute(status.get(), mTransaction->Handle(), &mHandle, 1, in);
        if (status.Failed())
            ThrowSQL("Statement::Execute", status, mSql);
        mResult = Result::CursorOpen;
        return;
    }
    XSQLDA* out = mOut.count() > 0 ? mOut.get() : nullptr;
    isc_dsql_execute2(status.get(), mTransaction->Handle(), &mHandle, 1, in, out);
    if (status.Failed())
        ThrowSQL("Statement::Execute", status, mSql);
    mResult = out ? Result::ProcedureRow : Result::None;
    // A returned row can be read straight away, without Fetch.
    mRow = out != nullptr;
}

void StatementImpl::Execute(const std::string& sql)
{
    Prepare(sql);
    Execute();
}

// Moves to the next row and tells whether there is one. The single row of a procedure is already
// in the buffer, so the first call only reports it and the second reports the end. After the end,
// further calls keep returning false until the next Execute.
bool StatementImpl::Fetch()
{
    switch (mResult) {
    case Result::ProcedureRow:
        mResult = Result::ProcedureRowRead;
        return true;
    case Result::ProcedureRowRead:
    case Result::Exhausted:
        mResult = Result::Exhausted;
        mRow = false;
        return false;
    case Result::None:
        // ThrowLogic does not return, so control cannot run on into the next case.
        ThrowLogic("Statement::Fetch", "No result set to fetch from");
    case Result::CursorOpen:
        break;
    }
    Status status;
    ISC_STATUS code = isc_dsql_fetch(status.get(), &mHandle, 1, mOut.get());
    // 100 is the client library's code for the end of the rows, not an error, so it is tested
    // before the status.
    if (code == 100) {
        CloseCursor();
        // Set after CloseCursor, which leaves None; with None the next Fetch would throw instead
        // of returning false.
        mResult = Result::Exhausted;
        return false;
    }
    if (status.Failed()) {
        // The buffer may be half written after a failure, so the getters must not read it.
        mRow = false;
        ThrowSQL("Statement::Fetch", status, mSql);
    }
    mRow = true;
    return true;
}

int StatementImpl::Parameters() const
{
    RequirePrepared("Statement::Parameters");
    return mIn.count();
}

int StatementImpl::Columns() const
{
    RequirePrepared("Statement::Columns");
    return mOut.count();
}

// Columns count from 1. The alias is preferred because it is the name the query gave the column.
std::string StatementImpl::ColumnName(int column) const
{
    RequirePrepared("Statement::ColumnName");
    if (column < 1 || column > mOut.count())
        ThrowLogic("Statement::ColumnName", "Column number out of range");
    const XSQLVAR& var = mOut.var(column - 1);
    if (var.aliasname_length > 0)
        return std::string(var.aliasname, static_cast<size_t>(var.aliasname_length));
    return std::string(var.sqlname, static_cast<size_t>(var.sqlname_length));
}

// Compares without regard to ASCII case and returns the first match, or 0 if there is none. When
// two columns share a name, the later one can be reached only by its number.
int StatementImpl::ColumnNum(const std::string& name) const
{
    RequirePrepared("Statement::ColumnNum");
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) !=
                std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (int i = 1; i <= mOut.count(); ++i)
        if (same(ColumnName(i), name))
            return i;
    return 0;
}

// Adds up the rows inserted, updated and deleted by the last execution. An update of 3 rows gives
// 3; rows merely selected do not count.
int StatementImpl::AffectedRows()
{
    RequirePrepared("Statement::AffectedRows");
    char item = isc_info_sql_records;
    char buffer[64] = {};
    Status status;
    isc_dsql_sql_info(status.get(), &mHandle, 1, &item, sizeof buffer, buffer);
    if (status.Failed())
        ThrowSQL("Statement::AffectedRows", status);
    if (buffer[0] != isc_info_sql_records)
        return 0;
    int count = 0;
    // Skips the item code and the two-byte total length. What follows are counters, each with a
    // kind byte, a two-byte length and a value, up to isc_info_end.
    const char* p = buffer + 3;
    const char* end = buffer + sizeof buffer;
    while (p < end && *p != isc_info_end) {
        char kind = *p++;
        short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        if (p + len > end)
            break;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
            kind == isc_info_req_delete_count)
            count += static_cast<int>(isc_vax_integer(p, len));
        p += len;
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Parameters

ParamValue& StatementImpl::Param(int param, const char* context)
{
    RequirePrepared(context);
    if (param < 1 || param > mIn.count())
        ThrowLogic(context, "Parameter number " + std::to_string(param) + " out of range");
    return mParams[static_cast<size_t>(param - 1)];
}

// Stores a fixed-size value as raw bytes. The size of T must be the one the engine expects for
// kind, since BindParams takes sqllen from the number of bytes.
template <class T>
void StatementImpl::SetBytes(int param, ParamValue::Kind kind, const T& value)
{
    ParamValue& p = Param(param, "Statement::Set");
    p.kind = kind;
    p.bytes.assign(sizeof value, 0);
    std::memcpy(p.bytes.data(), &value, sizeof value);
}

void StatementImpl::SetNull(int param)
{
    ParamValue& p = Param(param, "Statement::SetNull");
    p.kind = ParamValue::Null;
    // Room for the described length and a VARYING prefix, and never under 8 bytes, so that sqldata
    // points at real storage even though the indicator says NULL.
    size_t size = static_cast<size_t>(p.describedLength) + 2;
    p.bytes.assign(size < 8 ? 8 : size, 0);
}

void StatementImpl::Set(int param, bool value)
{
    ParamValue& p = Param(param, "Statement::Set");
    // A parameter that is not BOOLEAN gets 0 or 1 as a SMALLINT, which suits flags kept in numeric
    // columns.
    if (p.describedType == SQL_BOOLEAN)
        SetBytes(param, ParamValue::Boolean, static_cast<unsigned char>(value ? 1 : 0));
    else
        SetBytes(param, ParamValue::Short, static_cast<int16_t>(value ? 1 : 0));
}

// Without this overload a string literal would choose the bool one, since the language prefers
// pointer to bool over a conversion to std::string. A null pointer stores NULL.
void StatementImpl::Set(int param, const char* value)
{
    if (value == nullptr)
        SetNull(param);
    else
        Set(param, std::string(value));
}

void StatementImpl::Set(int param, const std::string& value)
{
    ParamValue& p = Param(param, "Statement::Set");
    // The limit plus the two-byte prefix is 32767, the largest value the short sqllen can hold in
    // BindParams.
    if (value.size() > static_cast<size_t>(kMaxText))
        throw WrongType("Statement::Set", "Text longer than " + std::to_string(kMaxText) + " bytes");
    p.kind = ParamValue::Text;
    p.bytes.assign(value.size() + 2, 0);
    uint16_t len = static_cast<uint16_t>(value.size());
    std::memcpy(p.bytes.data(), &len, 2);
    if (!value.empty())
        std::memcpy(p.bytes.data() + 2, value.data(), value.size());
}

void StatementImpl::Set(int param, int16_t value) { SetBytes(param, ParamValue::Short, value); }
void StatementImpl::Set(int param, int32_t value) { SetBytes(param, ParamValue::Long, value); }
void StatementImpl::Set(int param, int64_t value) { SetBytes(param, ParamValue::Int64, value); }
void StatementImpl::Set(int param, float value) { SetBytes(param, ParamValue::Float, value); }
void StatementImpl::Set(int param, double value) { SetBytes(param, ParamValue::Double, value); }

void StatementImpl::Set(int param, const Timestamp& value)
{
    struct tm t {};
    t.tm_year = value.Year() - 1900;
    t.tm_mon = value.Month() - 1;
    t.tm_mday = value.Day();
    t.tm_hour = value.Hours();
    t.tm_min = value.Minutes();
    t.tm_sec = value.Seconds();
    ISC_TIMESTAMP ts;
    isc_encode_timestamp(&t, &ts);
    // The encoding from struct tm has whole seconds only; the ten-thousandths are added here,
    // mirroring DecodeTimestamp.
    ts.timestamp_time += static_cast<ISC_TIME>(value.SubSeconds());
    SetBytes(param, ParamValue::Stamp, ts);
}

// ---------------------------------------------------------------------------------------------
// Columns

const XSQLVAR& StatementImpl::Column(int column, const char* context) const
{
    RequirePrepared(context);
    if (!mRow)
        ThrowLogic(context, "No row has been fetched");
    if (column < 1 || column > mOut.count())
        ThrowLogic(context, "Column number " + std::to_string(column) + " out of range");
    return mOut.var(column - 1);
}

bool StatementImpl::IsNull(int column)
{
    return NullColumn(Column(column, "Statement::IsNull"));
}

// Converts any numeric or boolean column to a whole number and throws unless it lies from lo to
// hi, so the callers' narrowing casts lose nothing. The column must not be NULL; the getters test
// that first.
int64_t StatementImpl::IntegerOf(const XSQLVAR& var, const char* context, int64_t lo,
                                 int64_t hi) const
{
    int type = BaseType(var);
    long double value;
    if (IsIntegerType(type)) {
        int64_t raw = RawInteger(var);
        if (var.sqlscale == 0) {
            value = static_cast<long double>(raw);
        } else if (var.sqlscale < 0) {
            // Rounded to the nearest whole number, halves away from zero.
            int64_t p = PowerOfTen(-var.sqlscale);
            // With scale -2, raw 12350 gives whole 123 and rest 50; twice 50 reaches 100, so the
            // result is 124. Raw 12345 leaves 45 and stays 123, and -12350 becomes -124.
            int64_t whole = raw / p, rest = raw % p;
            if (2 * (rest < 0 ? -rest : rest) >= p)
                whole += raw < 0 ? -1 : 1;
            value = static_cast<long double>(whole);
        } else {
            value = static_cast<long double>(raw) * static_cast<long double>(PowerOfTen(var.sqlscale));
        }
    } else if (type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT) {
        // Floating-point columns are cut towards zero, not rounded like scaled integers: 2.7 gives
        // 2.
        value = std::trunc(static_cast<long double>(DoubleOf(var, context)));
    } else if (type == SQL_BOOLEAN) {
        value = *reinterpret_cast<const unsigned char*>(var.sqldata) ? 1 : 0;
    } else {
        throw WrongType(context, "The column is not a number");
    }
    // Written as a negated test so that NaN, for which every comparison is false, is rejected too.
    if (!(value >= static_cast<long double>(lo) && value <= static_cast<long double>(hi)))
        throw WrongType(context, "The value is out of the target's range");
    return static_cast<int64_t>(value);
}

// Reads a number as double. Scaled integers are divided by their power of ten: raw 12345 with
// scale -2 gives 123.45. BOOLEAN is not accepted here, unlike in IntegerOf.
double StatementImpl::DoubleOf(const XSQLVAR& var, const char* context) const
{
    int type = BaseType(var);
    if (IsIntegerType(type)) {
        double raw = static_cast<double>(RawInteger(var));
        return var.sqlscale < 0 ? raw / static_cast<double>(PowerOfTen(-var.sqlscale))
                                : raw * static_cast<double>(PowerOfTen(var.sqlscale));
    }
    if (type == SQL_FLOAT) {
        float v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    if (type == SQL_DOUBLE || type == SQL_D_FLOAT) {
        double v;
        std::memcpy(&v, var.sqldata, sizeof v);
        return v;
    }
    throw WrongType(context, "The column is not a number");
}

// Like all Get methods, returns true for NULL and then leaves value untouched, so a caller can
// preset a default. Any non-zero whole number counts as true.
bool StatementImpl::Get(int column, bool& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    value = IntegerOf(var, "Statement::Get", std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max()) != 0;
    return false;
}

bool StatementImpl::Get(int column, int16_t& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    value = static_cast<int16_t>(IntegerOf(var, "Statement::Get", INT16_MIN, INT16_MAX));
    return false;
}

bool StatementImpl::Get(int column, int32_t& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    value = static_cast<int32_t>(IntegerOf(var, "Statement::Get", INT32_MIN, INT32_MAX));
    return false;
}

bool StatementImpl::Get(int column, int64_t& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    // IntegerOf computes in long double, which on some platforms has only the 53-bit precision of
    // double and could change large values.
    if (IsIntegerType(BaseType(var)) && var.sqlscale == 0)
        value = RawInteger(var);  // exact over the whole range
    else
        value = IntegerOf(var, "Statement::Get", INT64_MIN, INT64_MAX);
    return false;
}

bool StatementImpl::Get(int column, float& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    value = static_cast<float>(DoubleOf(var, "Statement::Get"));
    return false;
}

bool StatementImpl::Get(int column, double& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    value = DoubleOf(var, "Statement::Get");
    return false;
}

bool StatementImpl::Get(int column, Timestamp& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    int type = BaseType(var);
    if (type != SQL_TIMESTAMP && type != SQL_TYPE_DATE && type != SQL_TYPE_TIME)
        throw WrongType("Statement::Get", "The column is not a date or time");
    DecodeTimestamp(var, value);
    return false;
}

// Gives text for every type handled below; blobs and arrays end in the default case and throw.
// Numbers and dates are written in a fixed format with a decimal point in scaled integers and four
// digits for fractions of a second.
bool StatementImpl::Get(int column, std::string& value)
{
    const XSQLVAR& var = Column(column, "Statement::Get");
    if (NullColumn(var))
        return true;
    int type = BaseType(var);
    switch (type) {
    case SQL_VARYING: {
        uint16_t len;
        std::memcpy(&len, var.sqldata, 2);
        value.assign(var.sqldata + 2, len);
        break;
    }
    case SQL_TEXT: {
        size_t len = static_cast<size_t>(var.sqllen);
        // The engine pads CHAR values with spaces to their full length, so "ab   " is returned as
        // "ab". Trailing spaces in VARYING values are data and are kept.
        while (len > 0 && var.sqldata[len - 1] == ' ')
            --len;
        value.assign(var.sqldata, len);
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        value = ScaledText(RawInteger(var), var.sqlscale);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        char text[64];
        // 15 significant digits are what a double reliably holds: 0.1 prints as "0.1", where 17
        // digits would show 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.15g", DoubleOf(var, "Statement::Get"));
        value = text;
        break;
    }
    case SQL_BOOLEAN:
        value = *reinterpret_cast<const unsigned char*>(var.sqldata) ? "true" : "false";
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
        Timestamp ts;
        DecodeTimestamp(var, ts);
        char text[64];
        if (type == SQL_TYPE_DATE)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", ts.Year(), ts.Month(), ts.Day());
        else if (type == SQL_TYPE_TIME)
            std::snprintf(text, sizeof text, "%02d:%02d:%02d.%04d", ts.Hours(), ts.Minutes(),
                          ts.Seconds(), ts.SubSeconds());
        else
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%04d", ts.Year(),
                          ts.Month(), ts.Day(), ts.Hours(), ts.Minutes(), ts.Seconds(),
                          ts.SubSeconds());
        value = text;
        break;
    }
    default:
        throw WrongType("Statement::Get", "Columns of this type cannot be read as text");
    }
    return false;
}

}  // namespace detail

// The database is required, the transaction is not checked here. With SQL text the statement is
// prepared at once, which needs a connected database and a started transaction.
Statement StatementFactory(const Database& db, const Transaction& tr, const std::string& sql)
{
    auto dbImpl = detail::DatabaseOf(db);
    if (!dbImpl)
        detail::ThrowLogic("StatementFactory", "No database given");
    auto st = std::make_shared<detail::StatementImpl>(dbImpl, detail::TransactionOf(tr));
    // Registered with the database so that the statement can be shut down before the attachment
    // goes. The database keeps only a weak pointer, so this does not prolong the statement's life.
    dbImpl->Attach(st);
    if (!sql.empty())
        st->Prepare(sql);
    return Statement(st);
}

}  // namespace IBPP
