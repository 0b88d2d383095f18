/*
 * Does arithmetic and comparison on credits kind by kind, and works out which kinds pay a bet. The
 * amounts live in the std::array base. Access through operator[] is checked and treats CREDIT_ALL
 * specially, while the loops go through amounts() to reach the plain array. The sum is not stored:
 * Total() computes it anew on each call, so it cannot fall out of step with the amounts.
 */
#include "CreditArray.h"

#include <limits>

namespace credit
{

namespace
{

const char* const NO_SUCH_TYPE = "No such credit type";
const char* const SUM_IS_READ_ONLY = "Cannot alter the sum of all credits!";

// Six times 2^61 - 1 exceeds the int64 range, so Total() of an array filled by ClearMin is held at
// the int64 maximum. Six times 2^60 - 1 still fits, so after ClearMax the total is exact.
const int64_t MIN_SENTINEL = (int64_t(1) << 61) - 1;
const int64_t MAX_SENTINEL = (int64_t(1) << 60) - 1;

// The order in which a bet takes from the kinds.
const CreditType BET_ORDER[] = {CREDIT_RESTRICTED, CREDIT_NON_RESTRICTED, CREDIT_CASHABLE};

} // namespace

const CreditArray CreditArray::ZeroCredits;

CreditArray::CreditArray() : Amounts{} {}

CreditArray::CreditArray(const Amounts& amounts) : Amounts(amounts) {}

CreditArray::CreditArray(CreditType type, int64_t amount) : Amounts{}
{
    if (type == CREDIT_ALL)
        fill(amount);
    else
        amounts()[CheckedIndex(type)] = amount;
}

// Lets CREDIT_ALL through although the array has no slot 6. Callers must deal with it before
// indexing: the const operator[] returns the total, the non-const one throws.
int CreditArray::CheckedIndex(int type)
{
    if (type < 0 || type > CREDIT_ALL)
        throw CreditError(NO_SUCH_TYPE);
    return type;
}

int64_t CreditArray::operator[](CreditType type) const
{
    return (*this)[static_cast<int>(type)];
}

int64_t CreditArray::operator[](int type) const
{
    if (CheckedIndex(type) == CREDIT_ALL)
        return Total();
    return amounts()[type];
}

int64_t& CreditArray::operator[](CreditType type)
{
    return (*this)[static_cast<int>(type)];
}

int64_t& CreditArray::operator[](int type)
{
    if (CheckedIndex(type) == CREDIT_ALL)
        throw CreditError(SUM_IS_READ_ONLY);
    return amounts()[type];
}

CreditArray& CreditArray::operator+=(const CreditArray& other)
{
    for (int k = 0; k < CREDIT_KINDS; ++k)
        amounts()[k] += other.amounts()[k];
    return *this;
}

CreditArray& CreditArray::operator-=(const CreditArray& other)
{
    for (int k = 0; k < CREDIT_KINDS; ++k)
        amounts()[k] -= other.amounts()[k];
    return *this;
}

CreditArray CreditArray::operator+(const CreditArray& other) const
{
    CreditArray sum(*this);
    return sum += other;
}

CreditArray CreditArray::operator-(const CreditArray& other) const
{
    CreditArray difference(*this);
    return difference -= other;
}

CreditArray CreditArray::operator-() const
{
    return ZeroCredits - *this;
}

// Compares the base arrays; comparing the CreditArray objects themselves here would call this
// operator again without end.
bool CreditArray::operator==(const CreditArray& other) const
{
    return amounts() == other.amounts();
}

bool CreditArray::operator!=(const CreditArray& other) const
{
    return !(*this == other);
}

// This makes the comparisons a partial order. With 5 restricted against 5 cashable, neither array
// covers the other, so >= and <= are both false; a failed >= therefore does not mean <.
bool CreditArray::Covers(const CreditArray& other) const
{
    for (int k = 0; k < CREDIT_KINDS; ++k)
        if (amounts()[k] < other.amounts()[k])
            return false;
    return true;
}

bool CreditArray::operator>=(const CreditArray& other) const
{
    return Covers(other);
}

bool CreditArray::operator<=(const CreditArray& other) const
{
    return other.Covers(*this);
}

// Once every kind is at least as large, a larger total means that some kind is really larger.
bool CreditArray::operator>(const CreditArray& other) const
{
    return *this >= other && Total() > other.Total();
}

bool CreditArray::operator<(const CreditArray& other) const
{
    return *this <= other && Total() < other.Total();
}

bool CreditArray::IsStrictlyPositive(bool orZero) const
{
    for (int64_t amount : amounts())
        if (amount < 0)
            return false;
    return orZero || Total() >= 1;
}

bool CreditArray::IsStrictlyNegative(bool orZero) const
{
    for (int64_t amount : amounts())
        if (amount > 0)
            return false;
    return orZero || Total() < 0;
}

void CreditArray::ZeroOutNegative()
{
    for (int64_t& amount : amounts())
        if (amount < 0)
            amount = 0;
}

// Stricter than IsZero: 5 in one kind and -5 in another give a total of 0, yet the array is not
// empty.
bool CreditArray::IsEmpty() const
{
    return *this == ZeroCredits;
}

bool CreditArray::IsZero() const
{
    return Total() == 0;
}

int64_t CreditArray::Total() const
{
    // Six amounts cannot overflow the wider sum; a sum beyond the int64 range is held at its limit.
    __int128 total = 0;
    for (int64_t amount : amounts())
        total += amount;
    if (total > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (total < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(total);
}

void CreditArray::Clear()
{
    fill(0);
}

void CreditArray::ClearMin()
{
    fill(MIN_SENTINEL);
}

void CreditArray::ClearMax()
{
    fill(MAX_SENTINEL);
}

// Leaves this array unchanged; the caller subtracts the result. With 30 restricted, 50
// non-restricted and 100 cashable, a bet of 60 takes 30 restricted and 30 non-restricted; a bet of
// 200 takes all 180.
CreditArray CreditArray::MakeBet(uint64_t bet) const
{
    CreditArray taken;
    // What is still missing; wider than either operand so that no bet or amount can overflow it.
    __int128 missing = bet;
    for (CreditType kind : BET_ORDER) {
        if (missing <= 0)
            break;
        const int64_t held = amounts()[kind];
        // The cast cannot lose anything: it is reached only when the missing amount is no larger
        // than the int64 amount held.
        taken.amounts()[kind] = held < missing ? held : static_cast<int64_t>(missing);
        missing -= taken.amounts()[kind];
    }
    return taken;
}

} // namespace credit
