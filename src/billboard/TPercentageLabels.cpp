// The percentage rows a layout shows; see TPercentageLabels.h.
#include "TPercentageLabels.h"

#include "MyUtilsText.h"
#include "Tlabel.h"

// Frees the font last handed out by OpenFont, if there is one.
TPercentageLabels::~TPercentageLabels()
{
    // The labels keep only a borrowed pointer and draw no more once their panel goes.
    if (mFont)
        TTF_CloseFont(mFont);
    mFont = nullptr;
}

TTF_Font* TPercentageLabels::OpenFont(const std::string& path, int points)
{
    // The old font is freed before the new one is tried, so labels that borrowed it must not draw
    // again, and a failed open leaves no font at all.
    if (mFont)
        TTF_CloseFont(mFont);
    mFont = TTF_OpenFont(path.c_str(), points);
    return mFont;
}

// Each row carries the address of a label slot, so a layout can store the labels it creates
// through it, while the share is a copy taken at the call.
std::array<TPercentageLabels::Row, TPercentageLabels::kRows> TPercentageLabels::Rows()
{
    return {{
        {&mRedCaption, "plRedStatLabel", 1550, "Red", &mRed, "plRedStat", mShown.red},
        {&mGreenCaption, "plGreenStatLabel", 1551, "Green", &mGreen, "plGreenStat", mShown.green},
        {&mBlackCaption, "plBlackStatLabel", 1552, "Black", &mBlack, "plBlackStat", mShown.black},
        {&mOddCaption, "plOddStatLabel", 1553, "Odd", &mOdd, "plOddStat", mShown.odd},
        {&mZeroCaption, "plZeroStatLabel", 1554, "Zero", &mZero, "plZeroStat", mShown.zero},
        {&mEvenCaption, "plEvenStatLabel", 1555, "Even", &mEven, "plEventStat", mShown.even},
    }};
}

std::string TPercentageLabels::PercentText(double hundredths)
{
    return MyUtils::currency2string(hundredths / 100.0) + "%";
}

void TPercentageLabels::Show(const Percentages& hundredths)
{
    // Stored before Rows() is called, because the rows copy their shares from it.
    mShown = hundredths;
    for (const Row& row : Rows())
        if (*row.value)
            (*row.value)->SetText(PercentText(row.share));
}

void TPercentageLabels::Hide()
{
    // Only the texts go: Shown() still returns the last percentages.
    for (const Row& row : Rows())
        if (*row.value)
            (*row.value)->SetText("");
}
