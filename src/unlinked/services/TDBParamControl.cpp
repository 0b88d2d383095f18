/*
 * Turns the restriction bits of a parameter, plus the bits of an owner's rule, into a lock state
 * and an explanation text. Parameter listeners, the restriction action and logic all end in
 * OnParamChanged, the one place where the state is computed. SetParam only moves the listener and
 * marks the state as due, and logic does the computing later. The message texts and the language
 * module are shared by the helpers, so they are loaded from the constructor and refreshed by a
 * static handler.
 */
#include "TDBParamControl.h"

#include "TActionHandler.h"
#include "TApplication.h"
#include "TLangMessages.h"
#include "TParamMan.h"

namespace kivra_sdl2
{

std::string MessageRamClear;
std::string MessageLogicDoor;
std::string MessageUneditable;
TLangMessages* pLangMessages = nullptr;

namespace
{
// An object of its own, because GetRestrictionMessage returns a reference and a temporary would be
// gone by the time the caller reads it.
const std::string kNoExplanation;
constexpr int kEveryDomain = PARAM_CACHE | PARAM_GLOBAL | PARAM_GROUP | PARAM_MINE; // read mask 15
} // namespace

// Doubles the result once for each shift that leaves something: 22 shrinks to 11, 5, 2, 1 and 0,
// so 1 is doubled four times and gives 16. The unsigned copy makes the loop end when bit 63 is
// set, since no sign bit is shifted in.
int64_t highestOrderBit(int64_t bits)
{
    uint64_t rest = static_cast<uint64_t>(bits);
    if (rest == 0)
        return 0;
    uint64_t highest = 1;
    while (rest >>= 1)
        highest <<= 1;
    return static_cast<int64_t>(highest);
}

TDBParamControl::TDBParamControl()
{
    if (pApp == nullptr)
        return;
    if (pLangMessages == nullptr)
    {
        pLangMessages = dynamic_cast<TLangMessages*>(pApp->GetModuleByName("LangMessages1"));
        pApp->AddActionListener("LanguageChanged",
                                new TahCallback(&TDBParamControl::ReloadLang, nullptr, TActionHandler::ahtExecuteEndless),
                                ACTION_NORMAL);
        // The action reports later language changes, so the first texts have to be loaded here.
        ReloadLang(nullptr, nullptr, std::string());
    }
    pApp->AddActionListener("OnRestrictionsChange",
                            new TahMember<TDBParamControl>(this, &TDBParamControl::OnRestrictionStateChange,
                                                           TActionHandler::ahtExecuteEndless),
                            ACTION_NORMAL);
}

TDBParamControl::~TDBParamControl()
{
    SetParam(nullptr);
    // These listeners capture this as well, and an id has a meaning only together with the
    // parameter that issued it.
    for (const auto& listener : mCustomListeners)
        listener.first->RemoveListener(listener.second);
    if (pApp != nullptr)
        pApp->UnregisterAllActionHandlersByRelatedObject(this, true);
}

void TDBParamControl::SetParam(TAppParam* param)
{
    if (pParam != nullptr && !pParam->IsNull() && myListener != 0)
    {
        pParam->RemoveListener(myListener);
        myListener = 0;
    }
    // The null parameter is stored as nullptr, so the later code needs no IsNull test on pParam.
    pParam = (param != nullptr && !param->IsNull()) ? param : nullptr;
    // Also set when nothing is followed any more: the next logic call then computes from
    // mCustomRestrictions alone and the old parameter's lock does not linger.
    mNeedsUpdate = true;
    if (pParam != nullptr)
        myListener = pParam->AddListener([this](TAppParam* changed, int changes) { OnParamChanged(changed, changes); });
}

void TDBParamControl::logic()
{
    if (!mNeedsUpdate)
        return;
    OnParamChanged(pParam, ParamChangeListener::ALL);
    mNeedsUpdate = false;
}

void TDBParamControl::ShowExplanationMessage() const
{
    if (!RestrictedStr.empty() && pApp != nullptr)
        pApp->GenerateAction("ShowMenuPopupMessage", const_cast<char*>(RestrictedStr.c_str()), ACTION_ANY);
}

void TDBParamControl::SetCustomRestrictions(const RestrictionFunction& restrictionFunction, TAppParam* param)
{
    if (param == nullptr)
        param = pParam;
    if (param == nullptr || param->IsNull())
        return;
    // The rule is captured by copy and may outlive the caller's object. The listener stays on this
    // parameter even when SetParam moves the helper to another.
    uint32_t id = param->AddListener([this, restrictionFunction](TAppParam* changed, int) {
        mCustomRestrictions = restrictionFunction(changed);
        // The rule may watch another parameter than the followed one, so the state is computed for
        // pParam and not for the changed one.
        OnParamChanged(pParam, ParamChangeListener::RESTRICTION);
    });
    mCustomListeners.emplace_back(param, id);
    param->TriggerListener(id, ParamChangeListener::VALUE);
}

void TDBParamControl::ReloadLang(void*, void*, std::string)
{
    if (pLangMessages == nullptr)
        return;
    MessageRamClear = pLangMessages->GetMessage2(1830, "Only editable in RAM CLEAR", -1);
    MessageLogicDoor = pLangMessages->GetMessage2(1831, "Logic door is not opened", -1);
    std::string jurisdiction;
    if (pApp != nullptr)
        jurisdiction = pApp->GetParam("JURISDICTION", kEveryDomain)->AsString();
    MessageUneditable = pLangMessages->GetMessage2(1832, "Uneditable in ", -1) + jurisdiction;
}

const std::string& TDBParamControl::GetRestrictionMessage(int64_t bits)
{
    switch (highestOrderBit(bits))
    {
    case RESTRICTION_UNEDITABLE:
        return MessageUneditable;
    case RESTRICTION_RAM_CLEAR:
        return MessageRamClear;
    case RESTRICTION_LOGIC_DOOR:
        return MessageLogicDoor;
    default:
        return kNoExplanation;
    }
}

void TDBParamControl::OnParamChanged(TAppParam* param, int changes)
{
    // A change without the restriction flag matters only while a custom restriction is in force.
    if ((changes & ParamChangeListener::RESTRICTION) == 0 && mCustomRestrictions == 0)
        return;
    int64_t bits = mCustomRestrictions;
    TParamMan* manager = GetParamManager();
    if (param != nullptr && manager != nullptr)
        bits |= param->IsRestricted(manager->GetRestrictionState());
    RestrictedStr = GetRestrictionMessage(bits);
    // The hidden bit decides wherever it stands in the mask, while the text follows the highest
    // bit.
    if (bits & RESTRICTION_HIDDEN)
        mLocked = HIDDEN;
    else
        mLocked = bits != 0 ? LOCKED : UNLOCKED;
}

void TDBParamControl::OnRestrictionStateChange()
{
    OnParamChanged(pParam, ParamChangeListener::RESTRICTION);
}

} // namespace kivra_sdl2
