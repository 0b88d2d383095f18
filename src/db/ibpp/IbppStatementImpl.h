// Statement implementation of the access layer (not for users of ibpp.h).
#pragma once

#include "IbppInternal.h"

#include <memory>
#include <string>
#include <vector>

namespace IBPP {
namespace detail {

// An XSQLDA with room for a given number of columns or parameters.
class Sqlda {
public:
    explicit Sqlda(int capacity = 1);
    XSQLDA* get() { return reinterpret_cast<XSQLDA*>(mBytes.data()); }
    const XSQLDA* get() const { return reinterpret_cast<const XSQLDA*>(mBytes.data()); }
    int count() const { return get()->sqld; }
    XSQLVAR& var(int index) { return get()->sqlvar[index]; }
    const XSQLVAR& var(int index) const { return get()->sqlvar[index]; }

private:
    std::vector<char> mBytes;
};

// The value bound to one parameter, and the described type to restore for a NULL.
struct ParamValue {
    enum Kind { Unset, Null, Text, Short, Long, Int64, Float, Double, Boolean, Stamp };
    Kind kind = Unset;
    std::vector<char> bytes;  // the value as the engine reads it (VARYING: length + text)
    short indicator = 0;
    short describedType = 0, describedScale = 0, describedSubtype = 0, describedLength = 0;
};

class StatementImpl : public IStatement {
public:
    StatementImpl(std::shared_ptr<DatabaseImpl> db, std::shared_ptr<TransactionImpl> tr);
    ~StatementImpl() override;

    void Prepare(const std::string& sql) override;
    void Execute() override;
    void Execute(const std::string& sql) override;
    bool Fetch() override;
    void Close() override;

    const std::string& Sql() const override { return mSql; }
    STT Type() const override { return mType; }
    int Parameters() const override;
    int Columns() const override;
    std::string ColumnName(int column) const override;
    int ColumnNum(const std::string& name) const override;
    int AffectedRows() override;

    void SetNull(int param) override;
    void Set(int param, bool value) override;
    void Set(int param, const char* value) override;
    void Set(int param, const std::string& value) override;
    void Set(int param, int16_t value) override;
    void Set(int param, int32_t value) override;
    void Set(int param, int64_t value) override;
    void Set(int param, float value) override;
    void Set(int param, double value) override;
    void Set(int param, const Timestamp& value) override;

    bool IsNull(int column) override;
    bool Get(int column, bool& value) override;
    bool Get(int column, std::string& value) override;
    bool Get(int column, int16_t& value) override;
    bool Get(int column, int32_t& value) override;
    bool Get(int column, int64_t& value) override;
    bool Get(int column, float& value) override;
    bool Get(int column, double& value) override;
    bool Get(int column, Timestamp& value) override;

    void Inactivate();  // the attachment is going away: free the engine's statement

private:
    enum class Result { None, CursorOpen, ProcedureRow, ProcedureRowRead, Exhausted };

    void RequireTransaction(const char* context) const;
    void RequirePrepared(const char* context) const;
    ParamValue& Param(int param, const char* context);
    template <class T> void SetBytes(int param, ParamValue::Kind kind, const T& value);
    const XSQLVAR& Column(int column, const char* context) const;
    bool NullColumn(const XSQLVAR& var) const { return (var.sqltype & 1) && *var.sqlind == -1; }
    void BindParams();
    void SetupColumns();
    STT QueryType();
    void CloseCursor();
    void Forget();  // back to the unprepared state, the engine's handle kept

    int64_t IntegerOf(const XSQLVAR& var, const char* context, int64_t lo, int64_t hi) const;
    double DoubleOf(const XSQLVAR& var, const char* context) const;

    std::shared_ptr<DatabaseImpl> mDatabase;
    std::shared_ptr<TransactionImpl> mTransaction;
    isc_stmt_handle mHandle = 0;
    std::string mSql;
    bool mPrepared = false;
    STT mType = stUnknown;
    Sqlda mIn, mOut;
    std::vector<ParamValue> mParams;
    std::vector<char> mColumnBytes;
    std::vector<short> mColumnIndicators;
    Result mResult = Result::None;
    bool mRow = false;  // a row has been fetched and may be read
};

}  // namespace detail
}  // namespace IBPP
