/*
 * Draws a slowly turning disc of win-number pillars for one roulette wheel, with ten percentage
 * labels and fixed pictures around it. load builds the artwork, starts the turning task and asks
 * for the first data. UpdateData merely requests a database read; draw collects the answer through
 * TakeData, and ShowStatistics turns it into label texts and pillar frames. Setting
 * mStartUpdateTime opens a time window in which draw lets the pillars step and RenderLayer
 * refreshes mRotatingTexture. Once that window has closed, draw hands the finished layer to
 * mTurnedLayer, which then needs nothing but a new angle.
 */
#include "TRoundStatisticPanel.h"

#include "MyUtilsImages.h"
#include "TRenderTargetGuard.h"
#include "MyUtilsText.h"
#include "MyUtilsTime.h"
#include "TActionHandler.h"
#include "TApplication.h"
#include "TDBManager.h"
#include "TGlyphLabel.h"
#include "TImageList.h"
#include "TLangMessages.h"
#include "TParamMan.h"
#include "TRouletteBaseDBSrv.h"
#include "TSpriteAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace
{

const int kReadAllDomains = 15;
const Uint32 kRotationInterval = 20;
// At one step every 20 ms a full turn takes 360 / 0.01 = 36000 steps, which is 720 seconds.
// Changing either constant changes the speed.
const double kRotationStep = 0.01;
const int kLabelSize = 182;
// 100 percent counted in hundredths of a percent, the unit in which shares are rounded and summed:
// 48.76 % is 4876. Whole units let MakeWhole compare sums exactly.
const int kWhole = 10000;

// The single-zero wheel, clockwise from position 0.
const int kPosToNumbers[37] = {6,  27, 13, 36, 11, 30, 8,  23, 10, 5,  24, 16, 33, 1, 20, 14, 31, 9, 22,
                               18, 29, 7,  28, 12, 35, 3,  26, 0,  32, 15, 19, 4,  21, 2, 25, 17, 34};
// The inverse of the table above: kPosToNumbers[1] is 27 and kNumberToPos[27] is 1. PillarAngle
// reads this one, so an edit to either table has to be matched in the other.
const int kNumberToPos[37] = {27, 13, 33, 25, 31, 9,  0,  21, 6,  17, 8,  4,  23, 2, 15, 29, 11, 35, 19,
                              30, 14, 32, 18, 7,  10, 34, 26, 1,  22, 20, 5,  16, 28, 12, 36, 24, 3};
// The double-zero wheel; 37 is "00".
const int kPosToNumbers00[38] = {5,  22, 34, 15, 3,  24, 36, 13, 1,  37, 27, 10, 25, 29, 12, 8,  19, 31, 18,
                                 6,  21, 33, 16, 4,  23, 35, 14, 2,  0,  28, 9,  26, 30, 11, 7,  20, 32, 17};
// The inverse for the double-zero wheel. "00" stands at position 9, so entry 37 is 9 and
// kPosToNumbers00[9] is 37.
const int kNumberToPos00[38] = {28, 8,  27, 4,  23, 0,  19, 34, 15, 30, 11, 33, 14, 7,  26, 3,  22, 37, 18,
                                16, 35, 20, 1,  24, 5,  12, 31, 10, 29, 13, 32, 17, 36, 21, 2,  25, 6,  9};

// The artwork's small turns that set each pillar straight on its slot.
double SingleZeroCorrection(int number)
{
    // The cases are wheel numbers, not positions. The result is in degrees and is added to the
    // evenly spaced angle in PillarAngle; a number without a case gets no extra turn.
    switch (number)
    {
    case 0:
    case 3:
    case 4:
    case 15:
    case 19:
    case 21:
    case 32:
    case 35:
        return 0.5;
    case 26:
        return 0.3;
    case 1:
    case 30:
        return -0.2;
    case 8:
    case 10:
    case 24:
    case 33:
        return -0.5;
    default:
        return 0.0;
    }
}

// The same for the double-zero artwork. One number can need different turns on the two wheels (26
// gets 0.2 here and 0.3 above), so the two switches cannot be merged.
double DoubleZeroCorrection(int number)
{
    switch (number)
    {
    case 0:
    case 7:
    case 9:
    case 11:
    case 17:
    case 20:
    case 26:
    case 28:
    case 30:
    case 32:
        return 0.2;
    case 2:
        return 0.1;
    case 4:
    case 15:
    case 23:
        return -0.2;
    case 3:
    case 16:
    case 33:
        return -0.3;
    case 24:
        return -0.4;
    case 6:
    case 21:
    case 36:
        return -0.5;
    case 1:
    case 13:
    case 18:
    case 31:
        return -0.6;
    case 8:
    case 19:
        return -0.67;
    case 10:
    case 12:
    case 25:
    case 27:
    case 29:
    case 37:
        return -0.75;
    default:
        return 0.0;
    }
}

// One percentage label: where its centre lies on the screen and how far it is turned.
struct LabelPlace
{
    // A pointer to the panel's own field, so that one loop in CreateLabels can fill ten separately
    // named members.
    TGlyphLabel* TRoundStatisticPanel::*member;
    const char* name;
    const char* text;
    int centreX, centreY;
    double angle;
};

} // namespace

TRoundStatisticPanel::TRoundStatisticPanel(SDL_Renderer* pRenderer, int x, int y, int width, int height,
                                           std::string ComponentName)
    : TGuiComponent(pRenderer, x, y, width, height, std::move(ComponentName))
{
    std::copy(std::begin(kPosToNumbers), std::end(kPosToNumbers), mPosToNumbers);
    std::copy(std::begin(kNumberToPos), std::end(kNumberToPos), mNumberToPos);
    std::copy(std::begin(kPosToNumbers00), std::end(kPosToNumbers00), mPosToNumbers00);
    std::copy(std::begin(kNumberToPos00), std::end(kNumberToPos00), mNumberToPos00);
    // Marks every slot as not drawn yet, so that the first comparison in PillarsMoved finds a
    // difference and the layer gets its first picture.
    std::fill(std::begin(mLayerFrames), std::end(mLayerFrames), kNoFrame);
    if (kivra_sdl2::pApp)
        pLangMessages = dynamic_cast<TLangMessages*>(kivra_sdl2::pApp->GetModuleByName("LangMessages1"));
    // load chooses the pictures, the pillar count and the angles by this flag, so it is read
    // before load. A non-zero value becomes 1; without the parameter the wheel counts as
    // single-zero.
    if (kivra_sdl2::TParamMan* params = kivra_sdl2::GetParamManager())
        if (kivra_sdl2::TAppParam* doubleZero = params->GetParam("IS_DOUBLE_ZERO", kReadAllDomains))
            mIsDoubleZero = doubleZero->AsInteger(0) != 0 ? 1 : 0;
}

TRoundStatisticPanel::~TRoundStatisticPanel()
{
    // The task and the action handler both hold a pointer to this object, so they are taken away
    // before its members are destroyed.
    mRotationTask.Disable();
    if (kivra_sdl2::pApp)
    {
        kivra_sdl2::pApp->RemoveTimedTask(mRotationTask, true);
        kivra_sdl2::pApp->UnregisterAllActionHandlersByRelatedObject(this, true);
    }
    if (pOuterCircleTexture)
        SDL_DestroyTexture(pOuterCircleTexture);
    mTurnedLayer.Release();
    if (mRotatingTexture)
        SDL_DestroyTexture(mRotatingTexture);
    // The inner disc and the pillars were never passed to AddComponent, so this class owns them
    // and must delete them itself.
    delete pInnerCircle;
    for (TSpriteAnimation*& pillar : pNumbersAnimation)
    {
        delete pillar;
        pillar = nullptr;
    }
}

int TRoundStatisticPanel::load()
{
    if (kivra_sdl2::pApp)
        pDBMngr = dynamic_cast<TDBManager*>(kivra_sdl2::pApp->GetModuleByName("DBManager1"));
    // Leaves before any artwork exists. The texture and picture pointers are still null then,
    // which the destructor and draw both cope with.
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBMngr\n");
        return -1;
    }

    const int language = pLangMessages ? pLangMessages->CurrentLanguageID : TLangDescriptor::ENGLISH;
    const std::string billboard = MyUtils::ImageDir() + "BILLBOARD/";
    const std::string pictures = billboard + "TextImages/" + std::to_string(language) + "/Statistics/";
    // A file name prefix, not the wheel id of UpdateData. It selects the double-zero ring and
    // inner disc; the centre picture is the same for both wheels.
    const std::string wheel = IsDoubleZero() ? "00_" : "";

    pOuterCircleTexture = MyUtils::LoadTexture(GetRenderer(), pictures + wheel + "StatisticsOuter.png");
    CreateLabels();
    CreatePillars();

    // Deliberately not added as a component: drawChildren would draw it upright on the screen,
    // while RenderLayer has to draw it into the turning layer.
    pInnerCircle = new TImageList(GetRenderer(), 0, 0, getWidth(), getHeight(), "pInnerCircle");
    pInnerCircle->LoadImage(pictures + wheel + "StatisticsInner.png");
    pInnerCircle->DisplayImage(0, 0);

    pCenterNumber = new TImageList(GetRenderer(), 0, 0, getWidth(), getHeight(), "pCenterNumber");
    // From here on the component list owns the picture. If it is refused, it is deleted below and
    // the panel goes on without a centre.
    if (AddComponent(pCenterNumber))
    {
        pCenterNumber->LoadImage(pictures + "StatisticsCenter.png");
        pCenterNumber->DisplayImage(0, 0);
    }
    else
    {
        delete pCenterNumber;
        pCenterNumber = nullptr;
    }

    // If the texture cannot be created, the pointer stays null and draw leaves out the turning
    // layer; ring, labels and centre still appear.
    mRotatingTexture =
        SDL_CreateTexture(GetRenderer(), SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, getWidth(), getHeight());
    if (mRotatingTexture)
    {
        // A new render target holds undefined pixels: start from a transparent layer.
        SDL_Renderer* renderer = GetRenderer();
        // SDL_RenderClear fills with the renderer's current draw colour, so that colour is saved
        // here and put back after the clear for whoever draws next.
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        kivra_sdl2::TRenderTargetGuard onLayer(renderer, mRotatingTexture);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
        onLayer.Restore();
        SDL_SetTextureBlendMode(mRotatingTexture, SDL_BLENDMODE_BLEND);
    }

    if (kivra_sdl2::pApp)
        mRotationTask = kivra_sdl2::pApp->AddTimedTask(
            new kivra_sdl2::TtthMember<TRoundStatisticPanel, int>(
                this, &TRoundStatisticPanel::UpdateRotation, kRotationInterval,
                kivra_sdl2::TTimedTaskHandler::ENDLESS, "TRoundStatisticPanel::UpdateRotation"),
            kivra_sdl2::TASK_NORMAL);

    // Does nothing if FollowRound has not named a wheel by now; the data then has to wait for a
    // later refresh.
    UpdateData();

    if (kivra_sdl2::pApp)
        kivra_sdl2::pApp->AddActionListener(
            "PowerUP",
            new kivra_sdl2::TahMember<TRoundStatisticPanel>(this, &TRoundStatisticPanel::UpdateData,
                                                            kivra_sdl2::TActionHandler::ahtExecuteEndless),
            kivra_sdl2::ACTION_NORMAL);
    return 0;
}

void TRoundStatisticPanel::CreateLabels()
{
    const LabelPlace places[] = {
        {&TRoundStatisticPanel::pZeroPercent, "pZeroPercent", "Zero %", 93, 510, 269},
        {&TRoundStatisticPanel::pRedPercent, "pRedPercent", "Red %", 156, 289, 300},
        {&TRoundStatisticPanel::pBlackPercent, "pBlackPercent", "Black %", 383, 121, 340},
        {&TRoundStatisticPanel::pEvenPercent, "pEvenPercent", "Even %", 680, 147, 24},
        {&TRoundStatisticPanel::pOddPercent, "pOddPercent", "Odd %", 888, 389, 72},
        {&TRoundStatisticPanel::pLowPercent, "pLowPercent", "Low %", 868, 687, 115},
        {&TRoundStatisticPanel::pHighPercent, "pHighPercent", "High %", 640, 895, 159},
        {&TRoundStatisticPanel::p1st12Percent, "p1st12Percent", "1st12 %", 392, 905, 194},
        {&TRoundStatisticPanel::p2nd12Percent, "p2nd12Percent", "2nd12 %", 237, 823, 220},
        {&TRoundStatisticPanel::p3rd12Percent, "p3rd12Percent", "3rd12 %", 129, 682, 244},
    };
    const std::string font = MyUtils::ImageDir() + "BILLBOARD/" + "Fonts/HelveticaBold34px_StatisticsOuter";
    const int half = kLabelSize / 2;
    for (const LabelPlace& place : places)
    {
        // The table holds label centres in screen coordinates, while a component takes its top
        // left corner relative to the panel. With the panel at 0,0 the zero label's centre 93,510
        // becomes the corner 2,419, since half of 182 is 91.
        auto* label = new TGlyphLabel(GetRenderer(), place.centreX - half - getX(), place.centreY - half - getY(),
                                      kLabelSize, kLabelSize, place.text, font, place.name);
        if (!AddComponent(label))
        {
            delete label;
            continue;
        }
        label->SetAlignment(CENTER_CENTER);
        label->setAngle(place.angle);
        // Set only once the label has been accepted, so a null field means that there is no such
        // label. The code that sets texts checks for that.
        this->*place.member = label;
    }
}

void TRoundStatisticPanel::CreatePillars()
{
    const std::string atlas =
        MyUtils::ImageDir() + "BILLBOARD/" + (IsDoubleZero() ? "/Statistics/00_Pillar" : "/Statistics/Pillar");
    const int top = IsDoubleZero() ? -1 : 0;
    // All pillars share one rectangle as large as the panel, and the angle alone brings each to
    // its slot. They start at 0,0 because they are drawn into the layer, which has its own origin.
    for (int n = 0; n < NumberCount(); ++n)
    {
        auto* pillar =
            new TSpriteAnimation(GetRenderer(), 0, top, getWidth(), getHeight(), n == 0 ? atlas : std::string(),
                                 TSpriteAnimation::NONE, "pNumbersAnimation[" + std::to_string(n) + "]");
        pNumbersAnimation[n] = pillar;
        // Only pillar 0 is given the atlas path; the others take their data from it, so it has to
        // be built first.
        if (n > 0)
            pillar->CopyData(pNumbersAnimation[0]);
        pillar->SetFrame(100.0f, true);
        pillar->setAngle(PillarAngle(n, IsDoubleZero()));
    }
}

// Position times slot width, plus the offset of position 0, plus the artwork's correction. On the
// single-zero wheel number 0 is at position 27: 9.738 * 27 + 7.0 + 0.5 = 270.426 degrees. On the
// double-zero wheel number 5 is at position 0 and has no correction, which gives 4.9. A number
// outside the wheel gives 0 and never reaches the tables.
double TRoundStatisticPanel::PillarAngle(int number, bool doubleZero)
{
    if (doubleZero)
    {
        if (number < 0 || number > 37)
            return 0.0;
        return 9.473 * kNumberToPos00[number] + 4.9 + DoubleZeroCorrection(number);
    }
    if (number < 0 || number > 36)
        return 0.0;
    return 9.738 * kNumberToPos[number] + 7.0 + SingleZeroCorrection(number);
}

double TRoundStatisticPanel::DrawnAngle(double angle, double radius)
{
    // Also keeps a radius of zero out of the division below.
    if (radius <= kDrawnRimStep)
        return angle;
    const double step = kDrawnRimStep / radius * 180.0 / M_PI;
    return step * std::floor(angle / step);
}

// 48.756 becomes 4875.6 and is rounded to 4876.
int TRoundStatisticPanel::Hundredths(double percent)
{
    return static_cast<int>(std::round(100.0 * percent));
}

std::string TRoundStatisticPanel::PercentText(int hundredths)
{
    return MyUtils::currency2string(static_cast<double>(hundredths) / 100.0) + "%";
}

// The pointers lead to the caller's own variables, which are changed in place. Shares of 3333,
// 3333 and 3333 with taker 1 become 3333, 3334 and 3333; a sum above 10000 takes the surplus away
// from the taker instead. A taker outside the list changes nothing.
void TRoundStatisticPanel::MakeWhole(std::vector<int*> shares, size_t taker)
{
    if (taker >= shares.size())
        return;
    int sum = 0;
    for (const int* share : shares)
        sum += *share;
    if (sum != kWhole)
        *shares[taker] += kWhole - sum;
}

TRoundStatisticPanel::CountShares TRoundStatisticPanel::SharesOf(const std::vector<int>& winNumbers)
{
    CountShares shares;
    // Returning early also avoids dividing by a total of zero.
    if (winNumbers.empty())
        return shares;
    int low = 0, high = 0, first = 0, second = 0, third = 0;
    for (int n : winNumbers)
    {
        if (n >= 0 && n <= 18)
            ++low;
        else if (n >= 19 && n <= 36)
            ++high;
        if (n >= 1 && n <= 12)
            ++first;
        else if (n >= 13 && n <= 24)
            ++second;
        else if (n >= 25 && n <= 36)
            ++third;
    }
    const double total = static_cast<double>(winNumbers.size());
    // Each count is rounded by itself, so a group can miss 10000 slightly. One win in each dozen
    // gives three times 3333, and the second dozen then receives the missing unit.
    auto share = [total](int count) { return static_cast<int>(std::round(kWhole * count / total)); };
    shares.low = share(low);
    shares.high = share(high);
    shares.first = share(first);
    shares.second = share(second);
    shares.third = share(third);
    MakeWhole({&shares.low, &shares.high}, 0);
    MakeWhole({&shares.first, &shares.second, &shares.third}, 1);
    return shares;
}

// Stretches the counts so that the rarest number gets 0 and the most frequent 100. With counts
// between 2 and 10, a number that came 5 times gets 100 * 3 / 8 = 37.5, cut to 37. Numbers that do
// not belong to the wheel are ignored.
std::vector<int> TRoundStatisticPanel::PillarLevels(const std::vector<int>& winNumbers, bool doubleZero)
{
    const int numbers = doubleZero ? 38 : 37;
    int counts[38] = {};
    for (int n : winNumbers)
        if (n >= 0 && n < numbers)
            ++counts[n];
    const int most = *std::max_element(std::begin(counts), std::end(counts));
    // The minimum looks only at the wheel's own numbers. On a single-zero wheel counts[37] is
    // always 0 and would pull the least down; the maximum above is not affected by it.
    const int least = *std::min_element(counts, counts + numbers);
    std::vector<int> levels(static_cast<size_t>(numbers), 0);
    // Equal counts, including no wins at all, leave nothing to stretch and would divide by zero,
    // so all pillars stay flat.
    if (most == least)
        return levels;
    for (int n = 0; n < numbers; ++n)
        levels[static_cast<size_t>(n)] = static_cast<int>(100.0 * (counts[n] - least) / (most - least));
    return levels;
}

void TRoundStatisticPanel::UpdateData()
{
    if (mWheelId.empty() || !pDBMngr)
        return;
    // The request gets its own copy of the wheel id and uses no member of the panel, so a later
    // FollowRound cannot change which wheel it asks for.
    const std::string wheel = mWheelId;
    mFreshness.Asked();
    mRead.Ask(pDBMngr, [wheel](TRouletteBaseDBSrv* service, Statistics& read) {
        if (service->GetWinNumberStatistics(kRounds, read.red, read.black, read.green, read.odd, read.even,
                                            read.zero, wheel, &read.gamesFound) != 0)
            return false;
        service->LoadWinNums(kRounds, wheel, read.winNumbers, read.gameIDs);
        return true;
    });
}

// Staleness is handled before the answer is taken, so that an answer arriving late still replaces
// the emptied display within the same call.
bool TRoundStatisticPanel::TakeData()
{
    if (mFreshness.WentStale())
        HideStatistics();
    Statistics read;
    if (!mRead.Take(read))
        return false;
    mFreshness.Answered();
    ShowStatistics(read);
    return true;
}

bool TRoundStatisticPanel::AwaitingData()
{
    return mRead.Busy();
}

void TRoundStatisticPanel::HideStatistics()
{
    for (TGlyphLabel* label : {pZeroPercent, pBlackPercent, pRedPercent, pEvenPercent, pOddPercent, pLowPercent,
                               pHighPercent, p1st12Percent, p2nd12Percent, p3rd12Percent})
        if (label)
            label->SetText("");
    std::fill(std::begin(pNumberCountDown), std::end(pNumberCountDown), 0);
    for (TSpriteAnimation* pillar : pNumbersAnimation)
        if (pillar)
            pillar->SetFrame(0, true);
    // The turning layer is drawn afresh only for a while after a change: the flat pillars go in too.
    mStartUpdateTime = MyUtils::GetTicks();
}

void TRoundStatisticPanel::ShowStatistics(const Statistics& read)
{
    mWinNumbers = read.winNumbers;
    mGameIDs = read.gameIDs;
    // Without a round there is no share to show: the places stay empty, as before a read.
    if (!read.gamesFound)
    {
        HideStatistics();
        return;
    }
    const double red = read.red, black = read.black, green = read.green;
    const double odd = read.odd, even = read.even, zero = read.zero;
    // Shares rounded one by one can miss the whole: 48.756, 48.756 and 2.488 become 4876, 4876 and
    // 249, together 10001, and red gives up the extra unit. Green takes part in the sum although
    // no label shows it.
    int redShare = Hundredths(red), blackShare = Hundredths(black), greenShare = Hundredths(green);
    int oddShare = Hundredths(odd), evenShare = Hundredths(even), zeroShare = Hundredths(zero);
    // Without a single round there is nothing to make whole: every share stays 0.
    if (redShare + blackShare + greenShare != 0)
        MakeWhole({&greenShare, &redShare, &blackShare}, 1);
    if (evenShare + oddShare + zeroShare != 0)
        MakeWhole({&evenShare, &oddShare, &zeroShare}, 1);

    // Low, high and the dozens are counted here from the win numbers, while the other shares come
    // as percentages from the database.
    const CountShares counted = SharesOf(mWinNumbers);
    const std::pair<TGlyphLabel*, int> texts[] = {
        {pZeroPercent, zeroShare},     {pBlackPercent, blackShare},      {pRedPercent, redShare},
        {pEvenPercent, evenShare},     {pOddPercent, oddShare},          {pLowPercent, counted.low},
        {pHighPercent, counted.high},  {p1st12Percent, counted.first},   {p2nd12Percent, counted.second},
        {p3rd12Percent, counted.third},
    };
    for (const auto& text : texts)
        if (text.first)
            text.first->SetText(PercentText(text.second));

    const std::vector<int> levels = PillarLevels(mWinNumbers, IsDoubleZero());
    // levels has 37 or 38 entries. Clearing first leaves entry 37 at 0 on a single-zero wheel.
    std::fill(std::begin(pNumberCountDown), std::end(pNumberCountDown), 0);
    for (size_t n = 0; n < levels.size(); ++n)
    {
        pNumberCountDown[n] = levels[n];
        if (pNumbersAnimation[n])
            pNumbersAnimation[n]->SetFrame(levels[n], true);
    }
    // Opens the window in which draw steps the pillars and refreshes the layer; without it the new
    // frames would not reach the screen.
    mStartUpdateTime = MyUtils::GetTicks();
}

int TRoundStatisticPanel::UpdateRotation()
{
    mAngle += kRotationStep;
    if (mAngle >= 360.0)
        mAngle = 0.0;
    return 0;
}

// Needs mRotatingTexture, which draw checks before calling. The layer is cleared to transparent
// first, since taller pillars of the last picture would otherwise show behind shorter ones.
void TRoundStatisticPanel::RenderLayer()
{
    SDL_Renderer* renderer = GetRenderer();
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    kivra_sdl2::TRenderTargetGuard onLayer(renderer, mRotatingTexture);
    SDL_SetTextureBlendMode(mRotatingTexture, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    for (int n = 0; n < NumberCount(); ++n)
        if (pNumbersAnimation[n])
        {
            pNumbersAnimation[n]->draw();
            // Remembers what the layer now holds, for the next comparison in PillarsMoved.
            mLayerFrames[n] = pNumbersAnimation[n]->GetCurrentFrame();
        }
    // Drawn last, so it lies over the pillars.
    if (pInnerCircle)
        pInnerCircle->draw();
    onLayer.Restore();
    SDL_SetTextureBlendMode(mRotatingTexture, SDL_BLENDMODE_BLEND);
}

// The loop must not stop at the first difference: Advance has to run for every pillar, or the
// later ones would fall behind. The short circuit skips just the comparison.
bool TRoundStatisticPanel::PillarsMoved()
{
    bool moved = false;
    for (int n = 0; n < NumberCount(); ++n)
        if (pNumbersAnimation[n])
        {
            pNumbersAnimation[n]->Advance();
            moved = moved || pNumbersAnimation[n]->GetCurrentFrame() != mLayerFrames[n];
        }
    return moved;
}

void TRoundStatisticPanel::draw()
{
    // Comes before the visibility check, so a hidden panel also takes its answers and shows
    // current figures when it appears.
    TakeData();
    if (!mVisible)
        return;
    if (mpParent)
    {
        mDestRect.x = mOrigPosX + mpParent->getX();
        mDestRect.y = mOrigPosY + mpParent->getY();
    }
    // The pillars step on their own clocks while they animate; the layer is drawn again only when one
    // of them shows another frame than the layer holds (a layer drawn again with the same pictures
    // would redraw the whole turned disc on the screen for nothing).
    const bool animating = !MyUtils::IsTime(mStartUpdateTime, kPillarAnimationTime, false);
    // The order of the conditions matters: PillarsMoved steps the clocks, so it runs only while
    // the window is open and there is a layer to draw into.
    if (mRotatingTexture && animating && PillarsMoved())
    {
        RenderLayer();
        mLayerTaken = false;
    }
    // A standing layer is turned on the processor (see TTurnedLayer); while its pillars step it
    // changes as often as it turns, and the renderer turns it.
    if (mRotatingTexture && !animating && !mLayerTaken)
    {
        // Take works on the current render target, so the layer is made the target for this block
        // alone. If it fails, mLayerTaken stays false and the next draw tries again.
        kivra_sdl2::TRenderTargetGuard onLayer(GetRenderer(), mRotatingTexture);
        mLayerTaken = mTurnedLayer.Take(GetRenderer());
    }
    if (pOuterCircleTexture)
        SDL_RenderCopy(GetRenderer(), pOuterCircleTexture, nullptr, &mDestRect);
    // The turning is slow (a turn in 12 minutes): a step of the task moves the rim by less than a tenth
    // of a pixel, and drawing every step redrew the whole disc 50 times a second for changes nobody
    // sees. The disc is drawn at a new turn once its rim has moved a quarter of a pixel.
    const double drawn = DrawnAngle(mAngle, std::max(getWidth(), getHeight()) / 2.0);
    // The renderer turns the layer when no copy has been taken or when Draw reports failure, so
    // the disc appears either way.
    if (mRotatingTexture && !(mLayerTaken && mTurnedLayer.Draw(GetRenderer(), mDestRect, drawn)))
        SDL_RenderCopyEx(GetRenderer(), mRotatingTexture, nullptr, &mDestRect, drawn, nullptr, SDL_FLIP_NONE);
    // The labels and the centre come last and stay upright over the turning disc.
    drawChildren();
}
