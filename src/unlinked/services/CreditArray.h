#pragma once
// A player's credits kept apart by kind, with their sum as a read-only seventh kind.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace credit
{

enum CreditType
{
    CREDIT_NON_RESTRICTED = 0,
    CREDIT_RESTRICTED = 1,
    CREDIT_CASHABLE = 2,
    CREDIT_FICHAS = 3,
    CREDIT_RESERVA = 4,
    CREDIT_BANCO = 5,
    CREDIT_ALL = 6, // the sum of the six kinds above
};

constexpr int CREDIT_KINDS = 6;

// "No such credit type" or "Cannot alter the sum of all credits!".
class CreditError : public std::runtime_error
{
public:
    explicit CreditError(const std::string& what) : std::runtime_error(what) {}
};

class CreditArray : public std::array<int64_t, CREDIT_KINDS>
{
public:
    using Amounts = std::array<int64_t, CREDIT_KINDS>;

    static const CreditArray ZeroCredits;

    CreditArray();
    CreditArray(const Amounts& amounts);
    // The amount in that kind; with CREDIT_ALL in every kind.
    CreditArray(CreditType type, int64_t amount);

    // CREDIT_ALL reads the total; a number outside 0..6 throws.
    int64_t operator[](CreditType type) const;
    int64_t operator[](int type) const;
    // CREDIT_ALL and a number outside 0..6 throw. On a non-const array this overload is the one
    // chosen even for reading: read the total through Total() or a const reference.
    int64_t& operator[](CreditType type);
    int64_t& operator[](int type);

    CreditArray& operator+=(const CreditArray& other);
    CreditArray& operator-=(const CreditArray& other);
    CreditArray operator+(const CreditArray& other) const;
    CreditArray operator-(const CreditArray& other) const;
    CreditArray operator-() const;

    bool operator==(const CreditArray& other) const;
    bool operator!=(const CreditArray& other) const;
    // Every kind at least the other's.
    bool Covers(const CreditArray& other) const;
    bool operator>=(const CreditArray& other) const;
    bool operator<=(const CreditArray& other) const;
    // Covers (is covered) and has a strictly larger (smaller) total.
    bool operator>(const CreditArray& other) const;
    bool operator<(const CreditArray& other) const;

    // No kind negative, and a total of at least 1 unless orZero.
    bool IsStrictlyPositive(bool orZero) const;
    // No kind positive, and a total below 0 unless orZero.
    bool IsStrictlyNegative(bool orZero) const;
    void ZeroOutNegative();
    // Every kind 0.
    bool IsEmpty() const;
    // The total 0.
    bool IsZero() const;
    // The sum of the six kinds, held at the int64 limits instead of overflowing.
    int64_t Total() const;
    void Clear();
    // Every kind 2^61 - 1.
    void ClearMin();
    // Every kind 2^60 - 1.
    void ClearMax();
    // The part of this array that pays the bet: taken from the restricted, then the non-restricted, then
    // the cashable credits; it covers less than the bet when those three do not suffice.
    CreditArray MakeBet(uint64_t bet) const;

private:
    static int CheckedIndex(int type);
    const Amounts& amounts() const { return *this; }
    Amounts& amounts() { return *this; }
};

} // namespace credit
