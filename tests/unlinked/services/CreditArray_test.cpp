/*
 * Exercises an array of six credit amounts whose sum can be read as if it were a seventh kind.
 * Cases build arrays with a short helper and compare whole arrays, so a change in a kind that
 * should stay untouched shows up as well. They cover access, arithmetic, ordering, sign tests and
 * the split of a bet. Amounts near the int64 limits check that totals stop at the end of the
 * range.
 */
#include <gtest/gtest.h>

#include "CreditArray.h"

#include <limits>
#include <string>

using namespace credit;

namespace
{

// Non-restricted, restricted, cashable, fichas, reserva, banco.
CreditArray Credits(int64_t nonRestricted, int64_t restricted, int64_t cashable, int64_t fichas = 0,
                    int64_t reserva = 0, int64_t banco = 0)
{
    return CreditArray(CreditArray::Amounts{nonRestricted, restricted, cashable, fichas, reserva, banco});
}

// Turns a thrown CreditError into its text, so a case can tell a bad kind from a write to the sum.
// Any other exception type passes through and fails the test.
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const CreditError& error) {
        return error.what();
    }
    return "no error";
}

const int64_t INT64_TOP = std::numeric_limits<int64_t>::max();

} // namespace

TEST(CreditArray, ConstructionAndTheSumAsSeventhKind)
{
    EXPECT_TRUE(CreditArray().IsEmpty());
    EXPECT_TRUE(CreditArray::ZeroCredits.IsEmpty());
    EXPECT_EQ(CreditArray(CREDIT_CASHABLE, 7), Credits(0, 0, 7));
    // Building with the sum kind puts the amount into each of the six kinds rather than spreading
    // it: 3 gives a total of 18.
    EXPECT_EQ(CreditArray(CREDIT_ALL, 3), Credits(3, 3, 3, 3, 3, 3));

    const CreditArray held = Credits(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(held[CREDIT_ALL], 21);
    EXPECT_EQ(held[6], 21);
    EXPECT_EQ(held.Total(), 21);
    EXPECT_EQ(held[CREDIT_BANCO], 6);
    EXPECT_EQ(held[0], 1);

    CreditArray changed = held;
    changed[CREDIT_RESTRICTED] = 10;
    // Index 4 is reserva, so its 5 becomes 6 while banco keeps its own 6.
    changed[4] += 1;
    EXPECT_EQ(changed, Credits(1, 10, 3, 4, 6, 6));
}

TEST(CreditArray, BadKindsAndWritesToTheSumThrow)
{
    const std::string noSuchType = "No such credit type";
    const std::string sumReadOnly = "Cannot alter the sum of all credits!";
    CreditArray credits = Credits(1, 2, 3);
    // The const reference selects the reading operator; the plain object selects the one that
    // allows writes. Both have to check the kind.
    const CreditArray& readOnly = credits;

    EXPECT_EQ(ErrorOf([&] { (void)readOnly[7]; }), noSuchType);
    EXPECT_EQ(ErrorOf([&] { (void)readOnly[-1]; }), noSuchType);
    EXPECT_EQ(ErrorOf([&] { credits[7] = 1; }), noSuchType);
    EXPECT_EQ(ErrorOf([&] { credits[-1] = 1; }), noSuchType);
    EXPECT_EQ(ErrorOf([&] { credits[CREDIT_ALL] = 1; }), sumReadOnly);
    EXPECT_EQ(ErrorOf([&] { credits[6] = 1; }), sumReadOnly);
    EXPECT_EQ(ErrorOf([&] { CreditArray(static_cast<CreditType>(9), 1); }), noSuchType);
    // The refused writes must leave the amounts as they were.
    EXPECT_EQ(credits, Credits(1, 2, 3));
    // The error is a runtime error like any other.
    EXPECT_THROW((void)readOnly[8], std::runtime_error);
}

TEST(CreditArray, ArithmeticIsKindByKind)
{
    const CreditArray a = Credits(1, 2, 3, 4, 5, 6);
    const CreditArray b = Credits(10, 0, -3, 1, 0, 2);
    EXPECT_EQ(a + b, Credits(11, 2, 0, 5, 5, 8));
    EXPECT_EQ(a - b, Credits(-9, 2, 6, 3, 5, 4));
    EXPECT_EQ(-a, Credits(-1, -2, -3, -4, -5, -6));
    CreditArray c = a;
    // Adding b and then taking a away again leaves exactly b, since nothing is clamped at zero:
    // cashable goes 3, 0, -3.
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    EXPECT_NE(a, b);
}

TEST(CreditArray, ComparisonsCoverEveryKind)
{
    const CreditArray small = Credits(1, 1, 1);
    const CreditArray large = Credits(2, 1, 1);
    // Totals 10 against 4 for large, yet its non-restricted amount is 0 against 2.
    const CreditArray crossed = Credits(0, 5, 5);

    EXPECT_TRUE(large.Covers(small));
    EXPECT_FALSE(small.Covers(large));
    EXPECT_TRUE(large >= small && small <= large);
    EXPECT_TRUE(large > small && small < large);
    // Equal arrays cover each other but neither is larger.
    EXPECT_TRUE(small >= small && small <= small);
    EXPECT_FALSE(small > small || small < small);
    // A larger total is not enough when one kind is smaller.
    EXPECT_GT(crossed.Total(), large.Total());
    // The order is partial: two arrays may be neither larger, smaller nor equal. Code must not
    // read a false >= as meaning <.
    EXPECT_FALSE(crossed >= large || crossed > large || crossed <= large || crossed < large);
}

TEST(CreditArray, SignTests)
{
    struct Case
    {
        CreditArray credits;
        // The flag passed to the sign tests says whether an all-zero array counts. Mixed signs are
        // neither positive nor negative. The last two differ as well: 2 and -2 sum to zero, so
        // that array is zero but not empty.
        bool positive, positiveOrZero, negative, negativeOrZero, empty, zero;
    };
    const Case cases[] = {
        {Credits(0, 0, 0), false, true, false, true, true, true},
        {Credits(0, 3, 0), true, true, false, false, false, false},
        {Credits(0, -3, 0), false, false, true, true, false, false},
        {Credits(5, -1, 0), false, false, false, false, false, false},
        {Credits(2, -2, 0), false, false, false, false, false, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        EXPECT_EQ(c.credits.IsStrictlyPositive(false), c.positive);
        EXPECT_EQ(c.credits.IsStrictlyPositive(true), c.positiveOrZero);
        EXPECT_EQ(c.credits.IsStrictlyNegative(false), c.negative);
        EXPECT_EQ(c.credits.IsStrictlyNegative(true), c.negativeOrZero);
        EXPECT_EQ(c.credits.IsEmpty(), c.empty);
        EXPECT_EQ(c.credits.IsZero(), c.zero);
    }
}

// Total may limit only the finished sum. Two kinds of INT64_TOP and one of -INT64_TOP pass the
// range midway, yet must still give INT64_TOP.
TEST(CreditArray, ClearingAndZeroingNegatives)
{
    CreditArray credits = Credits(-4, 3, -1, 0, 2, -9);
    credits.ZeroOutNegative();
    EXPECT_EQ(credits, Credits(0, 3, 0, 0, 2, 0));

    credits.ClearMax();
    EXPECT_EQ(credits, CreditArray(CREDIT_ALL, 1152921504606846975));
    // Six times 2^60 - 1 still fits into an int64, so this total is exact and not held at the top.
    EXPECT_EQ(credits.Total(), 6 * 1152921504606846975);
    credits.Clear();
    EXPECT_TRUE(credits.IsEmpty());

    // Six kinds of 2^61 - 1 add up beyond the int64 range: the total holds at the top instead of
    // wrapping round to a negative sum.
    credits.ClearMin();
    EXPECT_EQ(credits, CreditArray(CREDIT_ALL, 2305843009213693951));
    EXPECT_EQ(credits.Total(), INT64_TOP);
    EXPECT_TRUE(credits.IsStrictlyPositive(false));
    EXPECT_TRUE(credits > Credits(0, 0, 0));
    // The same limit applies downwards: six kinds of -(2^61 - 1) fall below the range and stop at
    // its lowest value.
    EXPECT_EQ((-credits).Total(), std::numeric_limits<int64_t>::min());
    // Kinds of both signs still add up exactly.
    EXPECT_EQ(Credits(INT64_TOP, INT64_TOP, -INT64_TOP).Total(), INT64_TOP);
}

// A bet of 12 from 10 non-restricted, 5 restricted and 10 cashable takes all 5 restricted, then 7
// non-restricted, and leaves cashable alone.
TEST(CreditArray, ABetTakesRestrictedThenNonRestrictedThenCashable)
{
    struct Case
    {
        CreditArray held;
        uint64_t bet;
        CreditArray taken;
    };
    const Case cases[] = {
        {Credits(10, 5, 10), 12, Credits(7, 5, 0)},
        {Credits(10, 5, 10), 0, Credits(0, 0, 0)},
        {Credits(10, 5, 10), 3, Credits(0, 3, 0)},
        {Credits(10, 5, 10), 25, Credits(10, 5, 10)},
        // Not covered: everything the three kinds hold, and the other kinds are never used.
        {Credits(1, 1, 1, 100, 100, 100), 50, Credits(1, 1, 1)},
        {Credits(0, 0, 8), 5, Credits(0, 0, 5)},
        // A bet beyond the int64 range takes what there is.
        {Credits(INT64_TOP, INT64_TOP, 1), std::numeric_limits<uint64_t>::max(), Credits(INT64_TOP, INT64_TOP, 1)},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        // MakeBet works on a const array and returns the amounts to take, so subtracting them is
        // left to the caller. A bet that is not covered raises no error: 50 against 1, 1, 1
        // returns a total of 3, which the caller has to compare with the bet.
        const CreditArray taken = c.held.MakeBet(c.bet);
        EXPECT_EQ(taken, c.taken);
        // Whatever the bet, no kind gives more than it holds, so subtracting the result cannot
        // make a kind negative.
        EXPECT_TRUE(c.held.Covers(taken));
    }
}
