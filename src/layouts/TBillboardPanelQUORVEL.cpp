/*
 * Builds the screen's components and swaps its centre video between the live stream and local
 * files. load asks the database for the numbers, creates the components roughly from back to front
 * and registers the periodic update last, when what it works on exists. CreateVideo prefers the
 * stream; FallBackFromStream later puts local videos in its place and ReturnToStream undoes that,
 * both steered by mLocalVideoLoaded, pRollVideo and pLateStream. Creating a component can give
 * null, so pointers are tested before use. Labels borrow their fonts from mFonts or mPercentages.
 */
#include "TBillboardPanelQUORVEL.h"

#include "MyUtilsImages.h"
#include "MyUtilsSystem.h"
#include "MyUtilsText.h"
#include "MyUtilsUtf8.h"
#include "TActionHandler.h"
#include "TApplication.h"
#include "TControlCyphers2.h"
#include "TDBManager.h"
#include "TImageList.h"
#include "TLangMessages.h"
#include "TLogManager.h"
#include "TParamMan.h"
#include "TRouletteBaseDBSrv.h"
#include "TTimedTaskHandler.h"
#include "TVideoControl2.h"
#include "Tlabel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <limits>

namespace
{

const SDL_Color kGrey{189, 190, 192, 255};
const SDL_Color kWhite{255, 255, 255, 255};
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kShadow{64, 64, 64, 255};

const int kCounterDigits = 9;
const Uint32 kUpdateInterval = 20;
const int kLogInfo = 513;
const int kLogError = 516;
const int kEnglish = 11;

// The pockets of the single-zero wheel in their order around it.
const int kPocketOrder[37] = {0,  32, 15, 19, 4,  21, 2,  25, 17, 34, 6,  27, 13, 36, 11, 30, 8,  23, 10,
                              5,  24, 16, 33, 1,  20, 14, 31, 9,  22, 18, 29, 7,  28, 12, 35, 3,  26};

std::string ArtPath(const std::string& relative)
{
    return MyUtils::ImageDir() + "/BILLBOARD/" + relative;
}

struct CropSetting
{
    const char* key;
    const char* defaultValue;
    const char* caption;
    const char* description;
};

// The most a status video is cropped at one side, in pixels; a stored value outside 0..this is logged
// and the setting's default used.
const int64_t kMaxVideoCrop = 4096;

// CreateNumberAnimation picks these by index, so the order top, bottom, left, right must stay.
const CropSetting kCropSettings[4] = {
    {"BILLBOARD_CROP_VIDEO_TOP", "270", "Billboard crop status videos top",
     "Za koliko pikslov odrezemo videe zgoraj (vidnega je 800x320)."},
    {"BILLBOARD_CROP_VIDEO_BOTTOM", "50", "Billboard crop status videos bottom",
     "Za koliko pikslov odrezemo videe spodaj(vidnega je 800x320)."},
    {"BILLBOARD_CROP_VIDEO_LEFT", "0", "Billboard crop status videos left",
     "Za koliko pikslov odrezemo videe levo (vidnega je 800x320)."},
    {"BILLBOARD_CROP_VIDEO_RIGHT", "0", "Billboard crop status videos right",
     "Za koliko pikslov odrezemo videe desno (vidnega je 800x320)."},
};

int CropSettingValue(const CropSetting& setting)
{
    kivra_sdl2::TParamMan* params = kivra_sdl2::GetParamManager();
    kivra_sdl2::TAppParam* param =
        params ? params->GetOrSetParam(setting.key, setting.defaultValue, setting.caption, setting.description,
                                       kivra_sdl2::PARAM_READ_GLOBAL_WRITE_GLOBAL, false)
               : nullptr;
    // With no setting to read, nothing is cropped; the default is not used.
    if (!param)
        return 0;
    // The default is held as text for GetOrSetParam and parsed here as the fallback: a stored 5000
    // for the top is above 4096, so 270 is returned.
    return static_cast<int>(param->AsIntegerWithin(0, kMaxVideoCrop, std::strtoll(setting.defaultValue, nullptr, 10)));
}

} // namespace

TBillboardPanelQUORVEL::TBillboardPanelQUORVEL(SDL_Renderer* renderer, int x, int y, int w, int h,
                                               const std::string& ComponentName)
    : TBillboardPanel(renderer, x, y, w, h, ComponentName)
{
    SetWinNumberGate(kWinNumberGate);
    for (int number = 0; number < 37; ++number)
        mNumbersToPos[number] = WheelPosition(number);
}

TBillboardPanelQUORVEL::~TBillboardPanelQUORVEL()
{
    // The labels only borrow the fonts: they go first.
    for (Tlabel** label : {&plStatsLabel, &plMinBet, &mWinClip.caption, &mWinClip.amount, &plErrorMessage})
        DropSlot(*label);
    DropSlot(plLastWinHistory);
    // mFonts holds one entry per size, so each font is closed once. The 22-point font of
    // mPercentages is not in the map and is not closed here.
    for (auto& font : mFonts)
        TTF_CloseFont(font.second);
    mFonts.clear();
}

// ---------------------------------------------------------------------------------------------
// Helpers

int TBillboardPanelQUORVEL::WheelPosition(int number)
{
    // The place found is moved on by 2 around the 37 pockets: 0 at place 0 gives 2, 3 at place 35
    // gives 0, and 26 at place 36 gives 1.
    for (int place = 0; place < 37; ++place)
        if (kPocketOrder[place] == number)
            return (place + 2) % 37;
    return -1;
}

int TBillboardPanelQUORVEL::numToColor(int number)
{
    if (number == 0 || number == 37)
        return 2;
    // Red is odd in 1 to 10 and 19 to 28, but even in 11 to 18 and 29 to 36: 19 is red, while 17
    // is black and 18 is red.
    if ((number >= 1 && number <= 10) || (number >= 19 && number <= 28))
        return number % 2 == 1 ? 1 : 0;
    if ((number >= 11 && number <= 18) || (number >= 29 && number <= 36))
        return number % 2 == 0 ? 1 : 0;
    return -1;
}

std::string TBillboardPanelQUORVEL::Message(int messageId, const std::string& fallback, int language) const
{
    return pLangMessages ? pLangMessages->GetMessage2(messageId, fallback, language) : fallback;
}

std::string TBillboardPanelQUORVEL::StatusFolder() const
{
    return ArtPath(mIsDoubleZero != 0 ? "status/00/" : "status/0/");
}

TTF_Font* TBillboardPanelQUORVEL::Font(int points)
{
    const auto found = mFonts.find(points);
    if (found != mFonts.end())
        return found->second;
    // A font that fails to open is not stored, so the next request for that size tries again; the
    // caller gets the null.
    TTF_Font* font = TTF_OpenFont(ArtPath("AppFontBold.otf").c_str(), points);
    if (font)
        mFonts[points] = font;
    return font;
}

Tlabel* TBillboardPanelQUORVEL::AddLabel(const std::string& name, SDL_Rect rect, const std::string& text,
                                         TTF_Font* font, SDL_Color colour, TAlignment alignment, int alpha)
{
    // AdoptChild can give null, and the caller's slot is then empty, which is why callers test the
    // label before they style it.
    Tlabel* label = AdoptChild(new Tlabel(GetRenderer(), rect.x, rect.y, rect.w, rect.h, text, font, colour, name));
    if (!label)
        return nullptr;
    label->SetAlignment(alignment);
    label->setAlpha(alpha);
    return label;
}

void TBillboardPanelQUORVEL::LoadNumberPictures(TImageList* list, const std::string& folder)
{
    if (!list)
        return;
    // The pictures are loaded in the order of the numbers, so that the image index is the number
    // itself.
    for (int n = 0; n < kNumberPictures; ++n)
        list->LoadImage(ArtPath(folder + std::to_string(n) + ".gif"));
}

TVideoControl2* TBillboardPanelQUORVEL::RollVideo() const
{
    return static_cast<TVideoControl2*>(pRollVideo);
}

TVideoControl2* TBillboardPanelQUORVEL::WinNumberVideo() const
{
    return static_cast<TVideoControl2*>(pVideoWinNumber);
}

std::string TBillboardPanelQUORVEL::MinBetText() const
{
    const std::string minBet = MyUtils::ToLowercase(Message(1526, "Min Bet"), false);
    // Cents become money here: 250 gives 2.5, which is turned into credits when ShowCurrencySign
    // is 2 and is otherwise printed as currency.
    const double minimum = JackpotMinBetCents[JACKPOT_GOLD] / 100.0;
    std::string text = "Jackpot " + minBet + ": ";
    if (ShowCurrencySign == 2)
        return text + std::to_string(MoneyToCredit(minimum)) + " " + Message(709, "", kEnglish);
    if (ShowCurrencySign == 1)
        return text + CurrencyString + " " + MyUtils::currency2string(minimum);
    return text + MyUtils::currency2string(minimum) + " " + CurrencyString;
}

// ---------------------------------------------------------------------------------------------
// Building the screen

int TBillboardPanelQUORVEL::load()
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    // The cast gives null for a missing module and for one of another type; either ends the load
    // with -1 before anything is built or registered.
    pDBMngr = app ? dynamic_cast<TDBManager*>(app->GetModuleByName("DBManager1")) : nullptr;
    if (!pDBMngr)
    {
        std::printf("Cannot get pDBMngr\n");
        return -1;
    }
    pBackgroundTexture = MyUtils::LoadTexture(GetRenderer(), ArtPath("Billboard.jpg"));

    // The result is not needed here, since the data is asked for in any case.
    RoundReadsDueAgain();
    AskRoundData(ROUND_HOT_COLD | ROUND_HISTORY | ROUND_PERCENTAGES, kHistoryPlaces);
    mHistoryAwaited = true;
    CreateStatisticLabels();
    CreateVideo();
    CreateHotCold();
    plLastWinHistory = AddLabel("plLastWinHistory", SDL_Rect{8, 380, 223, 50},
                                MyUtils::ToUppercase(Message(1549, "Last win"), false), Font(28), kGrey,
                                CENTER_CENTER, 255);
    if (plLastWinHistory)
        plLastWinHistory->SetShadow(true, 2, kShadow);
    CreateHistory();
    CreateLuckyNumber();
    if (JackpotEnable != 0)
        CreateJackpotArea();
    // The stills of the roll-images mode come up over what was created after them. The jackpot win
    // and the error screen are created later still and so stay above.
    if (pilWinNumber)
        BringComponentToFront(pilWinNumber);
    CreateJackpotWin();
    CreateErrorScreen();
    RegisterHandlers();
    return 0;
}

void TBillboardPanelQUORVEL::CreateStatisticLabels()
{
    // Opens the font that the rows share. CreateErrorScreen takes it from mPercentages too, so
    // this step must run before that one.
    TTF_Font* font = mPercentages.OpenFont(ArtPath("AppFontBold.otf"), 22);
    ShowPercentagesIn(&mPercentages);
    plStatsLabel = AddLabel("plStatsLabel", SDL_Rect{1056, 380, 210, 50},
                            MyUtils::ToUppercase(Message(624, "Statistics"), false), Font(28), kGrey, CENTER_CENTER,
                            255);
    if (plStatsLabel)
        plStatsLabel->SetShadow(true, 2, kShadow);

    const int rowY[TPercentageLabels::kRows] = {455, 500, 545, 590, 635, 678};
    const std::array<TPercentageLabels::Row, TPercentageLabels::kRows> rows = mPercentages.Rows();
    for (int i = 0; i < TPercentageLabels::kRows; ++i)
    {
        const TPercentageLabels::Row& row = rows[i];
        *row.caption = AddLabel(row.captionName, SDL_Rect{1056, rowY[i], 105, 22},
                                MyUtils::ToLowercase(Message(row.messageId, row.fallback), false) + ":", font, kGrey,
                                RIGHT_CENTER, 255);
        // The value stays empty until the database has given it.
        *row.value = AddLabel(row.valueName, SDL_Rect{1158, rowY[i], 101, 22}, "", font, kGrey, RIGHT_CENTER, 160);
    }
}

void TBillboardPanelQUORVEL::CreateVideo()
{
    if (OpenStream())
        return;
    CreateLocalVideos();
}

void TBillboardPanelQUORVEL::CreateLocalVideos()
{
    const std::string rollPath = StatusFolder() + "videos/roll.mp4";
    // The presence of roll.mp4 alone picks the mode: a clip for the number if it is there, still
    // pictures if not.
    if (MyUtils::FileExists(rollPath))
        CreateNumberAnimation(rollPath);
    else
        CreateRollImages(rollPath);
    // Set even if a video file failed to load, since it tells that the local mode is on and keeps
    // FallBackFromStream from running again.
    mLocalVideoLoaded = true;
}

void TBillboardPanelQUORVEL::FallBackFromStream()
{
    TVideoControl2* stream = RollVideo();
    // Acts only on a stream reported as failed and while no local videos are up, so repeated calls
    // change nothing more.
    if (mLocalVideoLoaded || !stream || !stream->StreamOpenFailed())
        return;
    kivra_sdl2::logman::WriteLog(kLogInfo, 0, "%s", "billboard: the live stream cannot be opened, using the local videos");
    // The stream's reader keeps trying with its pauses; the stream takes the place back once it shows.
    pLateStream = stream;
    stream->Hide();
    // pLateStream already holds the stream, so the slot can be emptied for the local roll video
    // without losing it.
    pRollVideo = nullptr;
    CreateLocalVideos();
    // The local videos lie under the win number, the jackpot win and the error screen, as after a load.
    for (TGuiComponent* front : std::initializer_list<TGuiComponent*>{pilWinNumber, mWinClip.video,
                                                                       mWinClip.caption, mWinClip.amount,
                                                                       pilStatusMessage, plErrorMessage})
        if (front)
            BringComponentToFront(front);
}

void TBillboardPanelQUORVEL::ReturnToStream()
{
    if (!mLocalVideoLoaded || !pLateStream || !pLateStream->HasLivePicture())
        return;
    kivra_sdl2::logman::WriteLog(kLogInfo, 0, "%s", "billboard: the live stream shows, leaving the local videos");
    // The local roll video must be dropped while pRollVideo still points at it, before the stream
    // takes the slot. The number clip and the stills both go, whichever mode built them.
    DropSlot(pRollVideo);
    DropSlot(pVideoWinNumber);
    DropSlot(pilWinNumber);
    pRollVideo = pLateStream;
    pLateStream = nullptr;
    pRollVideo->Show();
    mLocalVideoLoaded = false;
    // A pause belonged to the roll video just dropped and must not carry over.
    mVideoPaused = false;
}

bool TBillboardPanelQUORVEL::OpenStream()
{
    if (!OpenStreamVideo(SDL_Rect{243, 395, 792, 325}, 125))
        return false;
    mLocalVideoLoaded = false;
    return true;
}

void TBillboardPanelQUORVEL::CreateNumberAnimation(const std::string& rollPath)
{
    kivra_sdl2::logman::WriteLog(kLogInfo, 0, "billboard:load: Using Roll+NumberAnimation(found: %s)",
                                 rollPath.c_str());
    mVideoCropTop = CropSettingValue(kCropSettings[0]);
    mVideoCropBottom = CropSettingValue(kCropSettings[1]);
    mVideoCropLeft = CropSettingValue(kCropSettings[2]);
    mVideoCropRight = CropSettingValue(kCropSettings[3]);

    TVideoControl2* roll = AddVideo("pLocalVideo", SDL_Rect{242, 400, 800, 320});
    pRollVideo = roll;
    // LoadVideo returns 0 on success. On failure the control keeps its slot but is neither looped
    // nor shown here, and the load goes on with an error in the log.
    if (roll && roll->LoadVideo(rollPath, false, 30, false) == 0)
    {
        // The order is top, bottom, left, right. With the defaults 270 and 50, a clip 640 rows
        // high keeps 640 - 270 - 50 = 320, the height of the control.
        roll->CropVideo(mVideoCropTop, mVideoCropBottom, mVideoCropLeft, mVideoCropRight);
        roll->LoopVideo();
        roll->Show();
    }
    else
        kivra_sdl2::logman::WriteLog(kLogError, 0, "billboard:load: Can not load Roll+NumberAnimation video %s",
                                     rollPath.c_str());
    // It shares the roll's rectangle and is added after it, so it covers the roll when shown;
    // until then it is hidden.
    TVideoControl2* number = AddVideo("pVideoWinVideo", SDL_Rect{242, 400, 800, 320});
    pVideoWinNumber = number;
    if (number)
        number->Hide();
}

void TBillboardPanelQUORVEL::CreateRollImages(const std::string& missingPath)
{
    kivra_sdl2::logman::WriteLog(kLogInfo, 0, "billboard:load: Using Roll+Images mode(because %s was not found)",
                                 missingPath.c_str());
    const std::string folder = StatusFolder();
    const std::string rollPath = folder + "roll.avi";
    TVideoControl2* roll = AddVideo("pLocalVideo", SDL_Rect{242, 480, 800, 205});
    pRollVideo = roll;
    if (roll && roll->LoadVideo(rollPath, false, 500, true) == 0)
    {
        roll->LoopVideo();
        roll->Show();
    }
    else
        kivra_sdl2::logman::WriteLog(kLogError, 0, "billboard:load: Can not load Roll+Images video %s",
                                     rollPath.c_str());

    pilWinNumber = AddImageList("pilWinNumber", SDL_Rect{242, 480, 800, 205});
    if (!pilWinNumber)
        return;
    for (int n = 0; n < kNumberPictures; ++n)
    {
        // The picture of the double zero is named 00.jpg. Its index stays 37, so the image index
        // still equals the number.
        const std::string name = n == 37 && mIsDoubleZero != 0 ? std::string("00") : std::to_string(n);
        pilWinNumber->LoadImage(folder + name + ".jpg");
    }
    pilWinNumber->DisplayImage(-1, 0);
}

void TBillboardPanelQUORVEL::CreateHotCold()
{
    // Hot places run rightwards from 242 in steps of 58, so the fifth is at 474. Only place 0
    // reads the files; the others take its pictures and get none if place 0 could not be created.
    for (int i = 0; i < kHotColdPlaces; ++i)
    {
        pilHotNumber[i] = AddImageList("pilHotNumber_" + std::to_string(i), SDL_Rect{242 + 58 * i, 395, 55, 55});
        if (!pilHotNumber[i])
            continue;
        if (i == 0)
            LoadNumberPictures(pilHotNumber[0], "hot/");
        else if (pilHotNumber[0])
            pilHotNumber[i]->setImages(pilHotNumber[0]->getImages());
    }
    // Cold places run leftwards from 981, so place 0 is the outermost and the fifth is at 749.
    for (int i = 0; i < kHotColdPlaces; ++i)
    {
        pilColdNumber[i] = AddImageList("pilColdNumber_" + std::to_string(i), SDL_Rect{981 - 58 * i, 395, 55, 55});
        if (!pilColdNumber[i])
            continue;
        if (i == 0)
            LoadNumberPictures(pilColdNumber[0], "cold/");
        else if (pilColdNumber[0])
            pilColdNumber[i]->setImages(pilColdNumber[0]->getImages());
    }
}

void TBillboardPanelQUORVEL::CreateHistory()
{
    for (int row = 0; row < kHistoryRows; ++row)
        for (int column = 0; column < kHistoryColumns; ++column)
        {
            // Slots run row by row: row 2, column 3 is slot 13, at x 11 + 132 = 143 and y 447 + 88
            // = 535.
            const int slot = kHistoryColumns * row + column;
            TImageList* place =
                AddImageList("pilHistoryNumber[" + std::to_string(row) + "," + std::to_string(column) + "]",
                             SDL_Rect{11 + 44 * column, 447 + 44 * row, 41, 41});
            pilHistoryNumber[slot] = place;
            if (!place)
                continue;
            if (slot == 0)
                LoadNumberPictures(place, "history/");
            else if (pilHistoryNumber[0])
                place->setImages(pilHistoryNumber[0]->getImages());
        }
}

void TBillboardPanelQUORVEL::CreateLuckyNumber()
{
    // The frame is added before the number on the same rectangle, so the number lies over it. Both
    // start hidden with index -1.
    pilLuckyNumberFrame = AddImageList("pilLuckyNumberFrame", SDL_Rect{588, 365, 101, 101});
    if (pilLuckyNumberFrame)
    {
        pilLuckyNumberFrame->LoadImage(ArtPath("lucky_number/luckyNumber_frameT.png"));
        pilLuckyNumberFrame->DisplayImage(-1, 0);
    }
    pilLuckyNumber = AddImageList("pilLuckyNumber", SDL_Rect{588, 365, 101, 101});
    LoadNumberPictures(pilLuckyNumber, "lucky_number/");
    if (pilLuckyNumber)
        pilLuckyNumber->DisplayImage(-1, 0);
}

void TBillboardPanelQUORVEL::CreateJackpotArea()
{
    if (ShowCurrencySign == 0 || ShowCurrencySign == 1)
    {
        // With 0 the picture stands left of the counter, ending at 5 + 137 = 142, just before the
        // counter's 145; with 1 it stands at the counter's right end.
        pilCurrencySign = AddImageList("pCurrencySign", SDL_Rect{ShowCurrencySign == 0 ? 5 : 1130, 175, 137, 183});
        if (pilCurrencySign)
        {
            pilCurrencySign->LoadImage(ArtPath("cyphers/Euro.png"));
            pilCurrencySign->DisplayImage(0, 0);
        }
    }
    else if (ShowCurrencySign == 2)
    {
        // Credits are shown without decimals. This must be set before the counter is given
        // DecimalPlaces below.
        DecimalPlaces = 0;
        JDenomStevec = CurrencyCredit;
        JDenomImenovalec = CreditCurrency;
    }

    std::string thousands = ArtPath("cyphers/dot.gif");
    std::string decimals = ArtPath("cyphers/comma.gif");
    // The pictures start out as for 1.234,56; with another decimal separator they change places to
    // give 1,234.56.
    if (MyUtils::decimal_separator != ',')
        std::swap(thousands, decimals);
    auto* counter = new TControlCyphers2(GetRenderer(), 145, 175, 990, 175, kCounterDigits,
                                         ArtPath("cyphers/trak_quorvel_720_crop.png"), thousands, decimals,
                                         "pControlCypher Gold");
    counter->SetResize(true);
    counter->SetAlignment(RIGHT_CENTER);
    counter->ShowLeadingZeros(true);
    counter->SetGaps(28, 38);
    const int64_t value = CounterValue(Round().PotCents(0));
    // The counter belongs to this method until AddComponent accepts it. If it is refused, it is
    // deleted and pControlCypher stays null.
    if (AddComponent(counter))
    {
        pControlCypher = counter;
        counter->SetDecimalPlaces(DecimalPlaces);
        counter->SetMultiplier(1.0);
        ShowCounterValue(counter, value);
    }
    else
        delete counter;

    // Built only when JackpotEnable is not 0, so plMinBet is null otherwise. The text given here
    // is replaced at once by MinBetText.
    plMinBet = AddLabel("plMinBet", SDL_Rect{1049, 355, 226, 20}, "min bet: xx", Font(16), kWhite, CENTER_CENTER, 160);
    if (plMinBet)
        plMinBet->SetText(MinBetText());
}

void TBillboardPanelQUORVEL::CreateJackpotWin()
{
    CreateJackpotClip(mWinClip, ArtPath("JackpotWin.mp4"));
    // The captions are added after the clip so that they lie over it; the amount starts empty,
    // with no win to show yet.
    mWinClip.caption = AddLabel("plJackpotLabel", SDL_Rect{240, 200, 800, 145}, "JACKPOT WON", Font(120), kWhite,
                              CENTER_CENTER, 255);
    mWinClip.amount =
        AddLabel("plJackotValue", SDL_Rect{240, 400, 800, 145}, "", Font(120), kWhite, CENTER_CENTER, 255);
    mWinClip.HideCaptions(kShadow);
}

void TBillboardPanelQUORVEL::CreateErrorScreen()
{
    // Created after all other components, so that the error picture and message cover them, the
    // jackpot win included.
    CreateErrorPicture(ArtPath("status/StatusError.png"));
    plErrorMessage = AddLabel("plErrorMessage", SDL_Rect{145, 355, 990, 175}, "", mPercentages.Font(), kRed, CENTER_CENTER, 255);
    if (plErrorMessage)
        plErrorMessage->Hide();
}

void TBillboardPanelQUORVEL::RegisterHandlers()
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    // The pointer names the base class method, but the call is virtual and reaches this class's
    // UpdateGraphics. app needs no test here, because load has already returned if it is null.
    app->AddTimedTask(new kivra_sdl2::TtthMember<TBillboardPanel, int>(this, &TBillboardPanel::UpdateGraphics,
                                                                       kUpdateInterval,
                                                                       kivra_sdl2::TTimedTaskHandler::ENDLESS,
                                                                       "TBillboardPanel::UpdateGraphics"),
                      kivra_sdl2::TASK_DRAW);
    app->AddActionListener("ShowJackpotWin",
                           new kivra_sdl2::TahMember<TBillboardPanelQUORVEL>(
                               this, &TBillboardPanelQUORVEL::ShowJackpotWin,
                               kivra_sdl2::TActionHandler::ahtExecuteEndless),
                           kivra_sdl2::ACTION_NORMAL);
}

void TBillboardPanelQUORVEL::ShowJackpotWin()
{
    // The action carries no on or off: starting from false, the first one turns the presentation
    // on and the next turns it off. The listener is therefore registered as endless.
    mShowJackpot = !mShowJackpot;
}
