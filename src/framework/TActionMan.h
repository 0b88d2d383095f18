#pragma once
// Named actions: any thread raises an action by name with a data pointer; every handler registered
// under a matching name runs later on the thread its handle type names. A registered name matches a
// raised one when it is a prefix of it (or equal) and longer than three characters.
//
// Raising is two-staged: GenerateAction queues; ProcessActions (main thread) turns the queue into run
// entries per handle type; ExecuteActions(type) runs them on the thread of that type.

#include "TAction.h"
#include "TActionHandler.h"

#include <SDL2/SDL_mutex.h>

#include <deque>
#include <list>
#include <string>

namespace kivra_sdl2
{

// A raised action waiting for ProcessActions.
struct TGeneratedAction
{
    std::string ActionName;
    void* hActionData;
    ActionHandleType Restriction;
};

// A matched action waiting to run with the data it was raised with.
struct TGeneratedSkippedAction
{
    TAction* Action;
    void* hActionData;
};

class TActionMan
{
public:
    // Creates the mutexes and registers the built-in listener "SACalculateWinsCreate".
    TActionMan();
    TActionMan(const TActionMan&) = delete;
    TActionMan& operator=(const TActionMan&) = delete;
    // Deletes every action (and so every handler).
    virtual ~TActionMan();

    // The action of that name, created when missing, with the handler registered for the type.
    TAction* AddActionListener(const std::string& name, TActionHandler* handler, ActionHandleType type);
    // The action of exactly that name, or null.
    TAction* GetAction(const std::string& name);

    // Queues the raised action; any thread.
    void GenerateAction(const std::string& name, void* data, ActionHandleType restriction);
    // Matches and runs the handlers at once on the calling thread; how many (action, type) pairs ran.
    int GenerateAction_immediate(const std::string& name, void* data, ActionHandleType restriction);
    // Turns every queued raised action into run entries (main thread).
    void ProcessActions();
    // Runs every run entry of the type (on the thread of that type).
    void ExecuteActions(ActionHandleType type);
    // Whether a raised action waits to be matched, or a run entry waits for the main loop (any type but
    // ACTION_DRAW, which the draw thread runs).
    bool MainLoopHasActions();

    // Unlinks the action (when it is the one registered under its name) and drops its queued run
    // entries; deletes it when asked (after its current run, when it is running). Nothing for null.
    void UnregisterAction(TAction* action, bool bDelete);
    // -1 for an empty or unknown name; else as above, 0.
    int UnregisterAction(const std::string& name, bool bDelete);
    // Removes the handler from every action; deletes it once when asked and found. 0.
    int UnregisterAllActionHandlers(TActionHandler* handler, bool bDelete);
    // Removes from every action every handler whose related object is the pointer. 0.
    int UnregisterAllActionHandlersByRelatedObject(const void* pointer, bool bDelete);

    // The built-in listener: raises "OnActionHandlerExecute" with the same data.
    void DemoAction1(std::string name, void* data, void* userData);

private:
    // Calls visit(action, type) for every action matching the raised name and every type the
    // restriction allows for which the action has handlers; under ActionListMutex. How many calls.
    template <typename Visit>
    int ForEachMatch(const std::string& raised, ActionHandleType restriction, Visit&& visit);
    // Drops the queued run entries of the action; ActionListMutex held.
    void DropRunEntries(const TAction* action);
    // Unlinks the action when it is the one listed under its name; ActionListMutex held.
    void Unlink(TAction* action);
    // Deletes now, or marks for deletion after its current run; ActionListMutex held. True: delete now.
    bool DeleteNowOrLater(TAction* action);

    std::list<TAction*> ActionList;
    SDL_mutex* ActionListMutex;
    std::deque<TGeneratedAction> GeneratedActionQueue;
    SDL_mutex* ActionQueueMutex;
    std::deque<TGeneratedSkippedAction> ToRunActionQueue[TAction::kHandleTypes];
    SDL_mutex* ToRunMutex[TAction::kHandleTypes];
};

} // namespace kivra_sdl2
