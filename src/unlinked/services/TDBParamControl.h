#pragma once
// Follows one configuration parameter for an on-screen editor: whether its restriction bits,
// against the application's current restriction state (and an owner's rule), leave it unlocked,
// locked or hidden, and a short explanation in the operator's language.
//
// Threads: the main thread (parameter listeners and the action handlers run there). The helper must
// go before the parameters it follows: it removes its listeners from them when it is destroyed.

#include "TAppParam.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TLangMessages;

namespace kivra_sdl2
{

// The explanations of the restrictions, shared by every helper; empty until the language texts
// are loaded.
extern std::string MessageRamClear;
extern std::string MessageLogicDoor;
extern std::string MessageUneditable;
// The language module; found by the first helper constructed.
extern TLangMessages* pLangMessages;

// The value of the highest set bit, the bits read as unsigned; 0 for 0.
int64_t highestOrderBit(int64_t bits);

class TDBParamControl
{
public:
    enum LockedState
    {
        UNLOCKED = 0,
        LOCKED = 1,
        HIDDEN = 2,
    };
    using RestrictionFunction = std::function<int64_t(TAppParam*)>;

    TDBParamControl();
    TDBParamControl(const TDBParamControl&) = delete;
    TDBParamControl& operator=(const TDBParamControl&) = delete;
    virtual ~TDBParamControl();

    // Follows another parameter (null or the null parameter: none); the state is computed again at
    // the next logic call.
    void SetParam(TAppParam* param);
    TAppParam* Param() const { return pParam; }
    // Computes the state when it is due; the owner calls it from its periodic logic.
    void logic();
    LockedState RestrictedState() const { return mLocked; }
    const std::string& RestrictedText() const { return RestrictedStr; }
    // Raises "ShowMenuPopupMessage" with the explanation, when there is one.
    void ShowExplanationMessage() const;
    // Adds the owner's own rule, evaluated now and whenever the parameter (null: the followed one)
    // changes.
    void SetCustomRestrictions(const RestrictionFunction& restrictionFunction, TAppParam* param = nullptr);

    // Reloads the shared explanations in the current language (the arguments are not used).
    static void ReloadLang(void* userData, void* actionData, std::string actionName);
    // The explanation of the highest restriction bit; the empty text for none or for hidden.
    static const std::string& GetRestrictionMessage(int64_t bits);

protected:
    virtual void OnParamChanged(TAppParam* param, int changes);

private:
    void OnRestrictionStateChange();

    std::string RestrictedStr;
    TAppParam* pParam = nullptr;
    uint32_t myListener = 0;
    LockedState mLocked = UNLOCKED;
    int64_t mCustomRestrictions = 0;
    bool mNeedsUpdate = false;
    // The listeners of the owner's rules, removed with the helper.
    std::vector<std::pair<TAppParam*, uint32_t>> mCustomListeners;
};

} // namespace kivra_sdl2
