// Credits and money as the layouts convert them: rounding down to whole credits, ratios of zero,
// negative and very large amounts.

#include "TBillboardPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace
{

const int64_t kMax64 = std::numeric_limits<int64_t>::max();
const int64_t kMin64 = std::numeric_limits<int64_t>::min();

// A panel with its conversion and display-fraction settings given.
class CounterProbe : public TBillboardPanel
{
public:
    CounterProbe(int creditToCurrency, int currencyToCredit, int numerator, int denominator)
        : TBillboardPanel(nullptr, 0, 0, 1280, 720, "pBillboardPanel")
    {
        CreditCurrency = creditToCurrency;
        CurrencyCredit = currencyToCredit;
        JDenomStevec = numerator;
        JDenomImenovalec = denominator;
    }
    using TBillboardPanel::CounterValue;
};

std::string Ratio(int creditToCurrency, int currencyToCredit)
{
    return std::to_string(creditToCurrency) + "/" + std::to_string(currencyToCredit);
}

TEST(PanelMoney, MoneyToCreditCutsToWholeCredits)
{
    struct Case
    {
        double money;
        int creditToCurrency; // "BILL_CREDIT_TO_CURRENCY"
        int currencyToCredit; // "BILL_CURRENCY_TO_CREDIT"
        int64_t credits;
    };
    const Case cases[] = {
        {12.345, 100, 1, 1234},
        {12.34, 100, 1, 1234},
        {0.0, 100, 1, 0},
        {0.009, 100, 1, 0},
        // Amounts whose product lands just below a whole number in binary floating point.
        {0.29, 100, 1, 29},
        {0.57, 100, 1, 57},
        {12345.67, 100, 1, 1234567},
        {1.15, 100, 1, 115},
        // Truncation proper is kept: a product clearly below a whole number is cut.
        {2.9999999, 1, 1, 2},
        {0.999, 1, 1, 0},
        // Integer division by the second ratio, towards zero.
        {5.0, 100, 3, 166},
        {1.0, 1, 2, 0},
        {10.0, 5, 2, 25},
        // Never below 0.
        {-0.01, 100, 1, 0},
        {-1000.0, 100, 1, 0},
        {5.0, 100, -1, 0},
        {5.0, -100, 1, 0},
        {5.0, -100, -1, 500},
        // A ratio of 0 (missing setting) gives 0 credits.
        {12.0, 0, 1, 0},
        {12.0, 100, 0, 0},
        {12.0, 0, 0, 0},
        // Beyond the 64-bit range: saturated, not wrapped.
        {1e300, 100, 1, kMax64},
        {9.3e16, 100, 1, kMax64},
        {9.2e16, 100, 1, 9200000000000000000LL},
        {1e300, 100, 7, kMax64 / 7},
        {std::numeric_limits<double>::infinity(), 100, 1, kMax64},
        {-std::numeric_limits<double>::infinity(), 100, 1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 100, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.money) + " at " + Ratio(c.creditToCurrency, c.currencyToCredit));
        EXPECT_EQ(c.credits, TBillboardPanel::MoneyToCredit(c.money, c.creditToCurrency, c.currencyToCredit));
    }
}

TEST(PanelMoney, EveryCentAmountIsThatManyCredits)
{
    // The layouts turn pots in cents into money (cents / 100) and back into credits.
    int64_t wrong = 0;
    int64_t firstWrong = -1;
    for (int64_t cents = 0; cents <= 2000000; ++cents)
    {
        if (TBillboardPanel::MoneyToCredit(static_cast<double>(cents) / 100.0, 100, 1) == cents)
            continue;
        if (firstWrong < 0)
            firstWrong = cents;
        ++wrong;
    }
    EXPECT_EQ(0, wrong) << "first wrong amount: " << firstWrong << " cents";
}

TEST(PanelMoney, CreditToMoneyScalesByTheRatios)
{
    struct Case
    {
        int64_t credits;
        int creditToCurrency;
        int currencyToCredit;
        double money;
    };
    const Case cases[] = {
        {1234, 100, 1, 12.34},
        {0, 100, 1, 0.0},
        {5, 1, 1, 5.0},
        {7, 1, 3, 21.0},
        {10, 4, 1, 2.5},
        {-5, 100, 1, -0.05},
        // A ratio of 0 as divisor gives 0; as factor, 0 anyway.
        {7, 0, 1, 0.0},
        {7, 100, 0, 0.0},
        // The product beyond 64 bits is still the right size.
        {kMax64, 100, 100, static_cast<double>(kMax64)},
        {kMax64, 1, 4, 4.0 * static_cast<double>(kMax64)},
        {kMin64, 1, 2, 2.0 * static_cast<double>(kMin64)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.credits) + " at " + Ratio(c.creditToCurrency, c.currencyToCredit));
        EXPECT_DOUBLE_EQ(c.money, TBillboardPanel::CreditToMoney(c.credits, c.creditToCurrency, c.currencyToCredit));
    }
}

TEST(PanelMoney, RoundingDownToWholeCredits)
{
    // What the layouts do with a jackpot amount: money → credits → money.
    struct Case
    {
        double money;
        int creditToCurrency;
        int currencyToCredit;
        double rounded;
    };
    const Case cases[] = {
        {12.345, 100, 1, 12.34},
        {9.75, 1, 1, 9.0},
        {1234.56, 10, 1, 1234.5},
        {7.0, 1, 2, 6.0},
        {0.29, 100, 1, 0.29},
        {-4.0, 100, 1, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.money) + " at " + Ratio(c.creditToCurrency, c.currencyToCredit));
        const int64_t credits = TBillboardPanel::MoneyToCredit(c.money, c.creditToCurrency, c.currencyToCredit);
        EXPECT_DOUBLE_EQ(c.rounded, TBillboardPanel::CreditToMoney(credits, c.creditToCurrency, c.currencyToCredit));
    }
}

TEST(PanelMoney, VirtualCreditsMultiplyByTheCoefficient)
{
    struct Case
    {
        int64_t amount;
        int coefficient;
        int64_t credits;
    };
    const Case cases[] = {
        {7, 0, 7},
        {7, 3, 21},
        {7, 1, 7},
        {0, 5, 0},
        {-7, 3, -21},
        {7, -2, -14},
        {kMax64, 0, kMax64},
        {kMax64, 2, kMax64},
        {kMax64 / 2, 2, kMax64 - 1},
        {kMin64, 2, kMin64},
        {kMax64, -2, kMin64},
        {kMin64, -1, kMax64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.amount) + " × " + std::to_string(c.coefficient));
        EXPECT_EQ(c.credits, TBillboardPanel::VirtualCreditToCredit(c.amount, c.coefficient));
    }
}

// Every setting-driven ratio and product at the corners of the 64-bit range: saturated or 0, never a
// division that traps (the lowest value divided by -1) or a cast of an out-of-range double.
TEST(PanelMoney, CornerValuesSaturateOrGiveZero)
{
    struct Quotient
    {
        int64_t numerator, denominator, quotient;
    };
    for (const Quotient& c : std::initializer_list<Quotient>{{kMin64, -1, kMax64},
                                                             {kMin64, 1, kMin64},
                                                             {kMax64, -1, -kMax64},
                                                             {-1, -1, 1},
                                                             {0, -1, 0},
                                                             {7, 0, 0},
                                                             {7, 2, 3}})
        EXPECT_EQ(c.quotient, TBillboardPanel::SaturatingQuotient(c.numerator, c.denominator))
            << c.numerator << " / " << c.denominator;

    struct Credits
    {
        double money;
        int creditToCurrency, currencyToCredit;
        int64_t credits;
    };
    for (const Credits& c : std::initializer_list<Credits>{{-1e300, 100, -1, kMax64},
                                                           {1e300, -100, -1, kMax64},
                                                           {-1e300, -100, -1, 0},
                                                           {-9.3e16, 100, -1, kMax64},
                                                           {-1.0, 1, -1, 1},
                                                           {0.0, -1, -1, 0},
                                                           {1e300, -1, 1, 0}})
    {
        SCOPED_TRACE(std::to_string(c.money) + " at " + Ratio(c.creditToCurrency, c.currencyToCredit));
        EXPECT_EQ(c.credits, TBillboardPanel::MoneyToCredit(c.money, c.creditToCurrency, c.currencyToCredit));
    }

    // Pots in cents as whole-credit cents and as the counters' values (display fraction n / d).
    struct Pot
    {
        int64_t cents;
        int creditToCurrency, currencyToCredit;
        int64_t wholeCents;
        int numerator, denominator;
        int64_t counter;
    };
    const int64_t k2Pow62 = int64_t{1} << 62;
    const Pot pots[] = {
        {kMin64, 100, 1, 0, 1, 1, 0},
        {-1, 100, 1, 0, 1, 1, 0},
        {0, 100, 1, 0, -1, -1, 0},
        {1234, 100, 1, 1234, 1, 1, 1234},
        {1234, 100, 1, 1234, 1, 0, 0},
        {kMax64, 100, 1, kMax64, 1, 1, kMax64},
        {kMax64, -100, -1, kMax64, -1, -1, kMax64},
        {kMin64, -100, -1, 0, 1, 1, 0},
        {1000, 1, -1, 0, 1, 1, 0},
        {kMax64, 100, 1, kMax64, 2, 1, kMax64},
        {kMax64, 100, 1, kMax64, -2, 1, 0},
        // The product of the display fraction is the lowest 64-bit value, then divided by -1.
        {k2Pow62, 1, 1, k2Pow62, -2, -1, kMax64},
        {k2Pow62, 1, 1, k2Pow62, -2, 1, kMin64},
    };
    for (const Pot& c : pots)
    {
        SCOPED_TRACE(std::to_string(c.cents) + " cents at " + Ratio(c.creditToCurrency, c.currencyToCredit) +
                     ", fraction " + Ratio(c.numerator, c.denominator));
        EXPECT_EQ(c.wholeCents, TBillboardPanel::WholeCreditCents(c.cents, c.creditToCurrency, c.currencyToCredit));
        CounterProbe panel(c.creditToCurrency, c.currencyToCredit, c.numerator, c.denominator);
        EXPECT_EQ(c.counter, panel.CounterValue(c.cents));
    }
}

} // namespace
