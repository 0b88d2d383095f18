#pragma once
// The colour and parity percentages a layout shows, row by row in screen order (red, green, black,
// odd, zero, even): a caption and a value label per row, which the layout places, fills from Rows()
// and adds to its panel (the panel owns them as children); the font the layout opens for them (owned
// here, closed with the group); and the percentages on show, in hundredths of a percent. The values
// stay empty until the database has given them. The layout hands the group to its panel
// (TBillboardPanel::ShowPercentagesIn), whose reads fill and empty the values; a layout without the
// group shows no percentages of its own.

#include <SDL_ttf.h>

#include <array>
#include <string>

class Tlabel;

class TPercentageLabels
{
public:
    // The six percentages (the database gives them in percent; on show they are in hundredths of a
    // percent, normalised: see TBillboardPanel::Normalised).
    struct Percentages
    {
        double red = 0, black = 0, green = 0, odd = 0, even = 0, zero = 0;
    };
    // A row's caption and value label slots and component names, the caption's message and fallback,
    // and the share on show.
    struct Row
    {
        Tlabel** caption;
        const char* captionName;
        int messageId;
        const char* fallback;
        Tlabel** value;
        const char* valueName;
        double share;
    };
    static constexpr int kRows = 6;

    TPercentageLabels() = default;
    TPercentageLabels(const TPercentageLabels&) = delete;
    TPercentageLabels& operator=(const TPercentageLabels&) = delete;
    ~TPercentageLabels();

    // Opens the labels' font (closing one opened before); null when it cannot be opened.
    TTF_Font* OpenFont(const std::string& path, int points);
    TTF_Font* Font() const { return mFont; }

    std::array<Row, kRows> Rows();
    // The shares in the value labels there are.
    void Show(const Percentages& hundredths);
    // The value labels emptied (their captions stay).
    void Hide();
    const Percentages& Shown() const { return mShown; }
    // "48.64%" for 4864 (in the program's number format).
    static std::string PercentText(double hundredths);

private:
    TTF_Font* mFont = nullptr;
    Tlabel* mRedCaption = nullptr;
    Tlabel* mGreenCaption = nullptr;
    Tlabel* mBlackCaption = nullptr;
    Tlabel* mOddCaption = nullptr;
    Tlabel* mZeroCaption = nullptr;
    Tlabel* mEvenCaption = nullptr;
    Tlabel* mRed = nullptr;
    Tlabel* mGreen = nullptr;
    Tlabel* mBlack = nullptr;
    Tlabel* mOdd = nullptr;
    Tlabel* mZero = nullptr;
    Tlabel* mEven = nullptr;
    Percentages mShown;
};
