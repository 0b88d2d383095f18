/*
 * Queues raised action names and later runs the handlers registered under them, by handler type.
 * GenerateAction stores a name, ProcessActions turns it into one run entry per matching action and
 * type, and ExecuteActions runs the entries of one type; GenerateAction_immediate matches and runs
 * in one call. ActionListMutex guards the sorted action list and the running counts, and is taken
 * before a ToRunMutex where both are needed. A thread may lock an SDL mutex it already holds,
 * which the nested calls here rely on. An action unregistered with deletion while it runs is
 * deleted by the run that ends last.
 */
#include "TActionMan.h"

#include "Algorithms.h"
#include "CaughtExceptions.h"
#include "TLogManager.h"
#include "TMainLoopWake.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kivra_sdl2
{

namespace
{
// Names shorter than this never match a raised name.
constexpr size_t kMinMatchLength = 4;
// Must stay below kMinMatchLength: the scan starts after a name equal to this prefix, so such a
// name is never looked at.
constexpr size_t kScanPrefixLength = 3;

// Must order names as NameBefore does, since the list is sorted by that one and searched by this
// one.
int CompareName(const std::string& key, TAction* const& action)
{
    return action->GetName().compare(key);
}

bool NameBefore(TAction* const& left, TAction* const& right)
{
    return left->GetName() < right->GetName();
}

// The registered name is a prefix of the raised one (or equal to it) and long enough.
bool Matches(const std::string& registered, const std::string& raised)
{
    return registered.size() >= kMinMatchLength && registered.size() <= raised.size() &&
           raised.compare(0, registered.size(), registered) == 0;
}

class MutexGuard
{
public:
    explicit MutexGuard(SDL_mutex* mutex) : mMutex(mutex) { SDL_LockMutex(mMutex); }
    ~MutexGuard() { SDL_UnlockMutex(mMutex); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    SDL_mutex* mMutex;
};
} // namespace

TActionMan::TActionMan()
    : ActionListMutex(SDL_CreateMutex()), ActionQueueMutex(SDL_CreateMutex())
{
    for (SDL_mutex*& mutex : ToRunMutex)
        mutex = SDL_CreateMutex();
    AddActionListener("SACalculateWinsCreate",
                      new TahMemberLarge<TActionMan>(this, &TActionMan::DemoAction1, nullptr,
                                                     TActionHandler::ahtExecuteEndless),
                      ACTION_NORMAL);
}

TActionMan::~TActionMan()
{
    {
        // This scope ends before the mutexes are destroyed, as the guard still has to unlock one
        // of them.
        MutexGuard guard(ActionListMutex);
        std::list<TAction*> actions;
        actions.swap(ActionList);
        // A handler registered with several actions is deleted once.
        TAction::RemovedSet removed;
        for (TAction* action : actions)
            action->Detach(ACTION_ANY, [](TActionHandler*) { return true; }, removed);
        TAction::Dispose(removed, true);
        // Their handler lists are empty by now, so the destructors find no handler to delete a
        // second time.
        for (TAction* action : actions)
            delete action;
        for (auto& queue : ToRunActionQueue)
            queue.clear();
    }
    GeneratedActionQueue.clear();
    for (SDL_mutex* mutex : ToRunMutex)
        SDL_DestroyMutex(mutex);
    SDL_DestroyMutex(ActionQueueMutex);
    SDL_DestroyMutex(ActionListMutex);
}

TAction* TActionMan::AddActionListener(const std::string& name, TActionHandler* handler, ActionHandleType type)
{
    MutexGuard guard(ActionListMutex);
    auto found = ::binary_search<TAction*, std::string>(ActionList, name, CompareName);
    TAction* action = nullptr;
    if (found != ActionList.end())
    {
        action = *found;
    }
    else
    {
        action = new TAction(name, ActionListMutex);
        ::insert_sorted<TAction*>(ActionList, action, NameBefore);
    }
    action->RegisterActionHandler(handler, type);
    return action;
}

TAction* TActionMan::GetAction(const std::string& name)
{
    if (name.empty())
        return nullptr;
    MutexGuard guard(ActionListMutex);
    auto found = ::binary_search<TAction*, std::string>(ActionList, name, CompareName);
    return found == ActionList.end() ? nullptr : *found;
}

void TActionMan::GenerateAction(const std::string& name, void* data, ActionHandleType restriction)
{
    {
        MutexGuard guard(ActionQueueMutex);
        // Only the pointer is kept; what it points to must live until the handlers have run.
        GeneratedActionQueue.push_back({name, data, restriction});
    }
    TMainLoopWake::Instance().Nudge();
}

bool TActionMan::MainLoopHasActions()
{
    {
        MutexGuard guard(ActionQueueMutex);
        if (!GeneratedActionQueue.empty())
            return true;
    }
    // ACTION_DRAW is left out because its entries run on the draw thread.
    for (int type : {ACTION_NORMAL, ACTION_THREAD_SAFE, ACTION_ASYNC})
    {
        MutexGuard guard(ToRunMutex[type]);
        if (!ToRunActionQueue[type].empty())
            return true;
    }
    return false;
}

template <typename Visit>
int TActionMan::ForEachMatch(const std::string& raised, ActionHandleType restriction, Visit&& visit)
{
    // Every name that can match shares the raised name's first three characters and sorts after them;
    // the matching names come in order of length, so the scan stops at the first name that leaves the
    // common beginning of the last match.
    const std::string start = raised.substr(0, kScanPrefixLength);
    auto position = std::upper_bound(ActionList.begin(), ActionList.end(), start,
                                     [](const std::string& key, TAction* action) { return key < action->GetName(); });
    // For the raised name OnStartGame the scan begins after OnS. OnSound fails but shares 3
    // characters, so the scan goes on; OnStart matches and sets compared to 7; OnStartGame matches
    // too and leaves it at 7. OnStartGameNow fails but shares OnStart, while OnStop differs within
    // 7 characters and ends the scan.
    size_t compared = kScanPrefixLength;
    bool matching = false;
    int count = 0;
    for (; position != ActionList.end(); ++position)
    {
        TAction* action = *position;
        const std::string& name = action->GetName();
        if (!Matches(name, raised))
        {
            matching = false;
            if (raised.compare(0, compared, name, 0, compared) != 0)
                break;
            continue;
        }
        if (!matching)
        {
            compared = name.size();
            matching = true;
        }
        for (int type = 0; type < TAction::kHandleTypes; ++type)
        {
            const bool allowed = restriction == ACTION_ANY || static_cast<int>(restriction) == type;
            if (allowed && !action->Handlers[type].empty())
            {
                // Counts pairs of action and type, not handlers: an action with two normal
                // handlers and one draw handler adds 2.
                ++count;
                visit(action, type);
            }
        }
    }
    return count;
}

void TActionMan::ProcessActions()
{
    for (;;)
    {
        TGeneratedAction raised;
        {
            MutexGuard guard(ActionQueueMutex);
            if (GeneratedActionQueue.empty())
                return;
            raised = std::move(GeneratedActionQueue.front());
            GeneratedActionQueue.pop_front();
        }
        // The queue mutex is released by now, so other threads can raise names during the
        // matching; the loop ends only on an empty queue, so it takes those too.
        MutexGuard guard(ActionListMutex);
        ForEachMatch(raised.ActionName, raised.Restriction, [&](TAction* action, int type) {
            MutexGuard queueGuard(ToRunMutex[type]);
            ToRunActionQueue[type].push_back({action, raised.hActionData});
        });
    }
}

void TActionMan::ExecuteActions(ActionHandleType type)
{
    if (type == ACTION_ANY)
    {
        logman::WriteLog(4, 0, "Tried to execute actions as ANY, which is not allowed! Execution type must be specified.");
        return;
    }
    if (type >= TAction::kHandleTypes)
        return;

    for (;;)
    {
        TGeneratedSkippedAction entry;
        {
            // Both locks are held from the pop to the count, so UnregisterAction either still
            // finds the entry and drops it or sees the action as running.
            MutexGuard listGuard(ActionListMutex);
            MutexGuard queueGuard(ToRunMutex[type]);
            if (ToRunActionQueue[type].empty())
                return;
            entry = ToRunActionQueue[type].front();
            ToRunActionQueue[type].pop_front();
            // While it runs, an unregistering thread only marks it for deletion.
            ++entry.Action->mRunning;
        }
        try
        {
            // This method holds no lock here, so other threads can raise and register while a
            // handler runs. An exception skips the remaining handlers of this entry; the next
            // entry still runs.
            entry.Action->Execute(entry.hActionData, type);
        }
        catch (...)
        {
            MyUtils::ReportCaught("ActionMan: handler Execute() threw exception",
                                  "[triggered by action " + entry.Action->GetName() + " and type " +
                                      std::to_string(static_cast<int>(type)) + "]");
        }
        bool deleteNow = false;
        {
            MutexGuard listGuard(ActionListMutex);
            // Two threads running the same action count 2, 1, 0, and only the one that reaches 0
            // deletes it.
            deleteNow = --entry.Action->mRunning == 0 && entry.Action->mDeletePending;
        }
        if (deleteNow)
            delete entry.Action;
    }
}

int TActionMan::GenerateAction_immediate(const std::string& name, void* data, ActionHandleType restriction)
{
    // Held until the handlers have run, so other threads can't change the list or start queued
    // runs meanwhile, but a handler on this thread can. A handler must not wait for a thread that
    // needs this mutex.
    MutexGuard guard(ActionListMutex);
    // Collected first: a handler may unlink actions, which would break the scan.
    std::vector<std::pair<TAction*, int>> matches;
    const int count = ForEachMatch(name, restriction, [&](TAction* action, int type) {
        // An action that an earlier handler unregisters with deletion stays alive for its
        // remaining entries, which still run.
        ++action->mRunning;
        matches.emplace_back(action, type);
    });
    std::vector<TAction*> doomed;
    for (auto& [action, type] : matches)
    {
        try
        {
            action->Execute(data, static_cast<ActionHandleType>(type));
        }
        catch (...)
        {
            MyUtils::ReportCaught("ActionMan: handler Execute() threw exception",
                                  "[raised as " + name + ", action " + action->GetName() + " and type " +
                                      std::to_string(type) + "]");
        }
        if (--action->mRunning == 0 && action->mDeletePending)
            doomed.push_back(action);
    }
    for (TAction* action : doomed)
        delete action;
    return count;
}

// The caller holds ActionListMutex and has unlinked the action, or ProcessActions could queue it
// again. GeneratedActionQueue holds names, not actions, and needs no clearing.
void TActionMan::DropRunEntries(const TAction* action)
{
    for (int type = 0; type < TAction::kHandleTypes; ++type)
    {
        MutexGuard guard(ToRunMutex[type]);
        auto& queue = ToRunActionQueue[type];
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [action](const TGeneratedSkippedAction& entry) { return entry.Action == action; }),
                    queue.end());
    }
}

void TActionMan::Unlink(TAction* action)
{
    auto found = ::binary_search<TAction*, std::string>(ActionList, action->GetName(), CompareName);
    // Another action may have taken the name since this one was unlinked; that one stays listed.
    if (found != ActionList.end() && *found == action)
        ActionList.erase(found);
}

// True tells the caller to delete the action; false leaves that to the run that brings mRunning to
// 0. The caller holds ActionListMutex, which guards both fields.
bool TActionMan::DeleteNowOrLater(TAction* action)
{
    if (action->mRunning > 0)
    {
        action->mDeletePending = true;
        return false;
    }
    return true;
}

void TActionMan::UnregisterAction(TAction* action, bool bDelete)
{
    if (!action)
        return;
    bool deleteNow = false;
    {
        MutexGuard guard(ActionListMutex);
        Unlink(action);
        // Queued runs would outlive the action, or run one that is no longer listed.
        DropRunEntries(action);
        if (bDelete)
            deleteNow = DeleteNowOrLater(action);
    }
    if (deleteNow)
        delete action;
}

int TActionMan::UnregisterAction(const std::string& name, bool bDelete)
{
    if (name.empty())
        return -1;
    MutexGuard guard(ActionListMutex);
    auto found = ::binary_search<TAction*, std::string>(ActionList, name, CompareName);
    if (found == ActionList.end())
        return -1;
    UnregisterAction(*found, bDelete);
    return 0;
}

int TActionMan::UnregisterAllActionHandlers(TActionHandler* handler, bool bDelete)
{
    if (!handler)
        return 0;
    // One set serves all actions, so a handler registered with several is deleted once, after the
    // lock is released.
    TAction::RemovedSet removed;
    {
        MutexGuard guard(ActionListMutex);
        for (TAction* action : ActionList)
            action->Detach(ACTION_ANY, [handler](TActionHandler* candidate) { return candidate == handler; }, removed);
    }
    TAction::Dispose(removed, bDelete);
    return 0;
}

int TActionMan::UnregisterAllActionHandlersByRelatedObject(const void* pointer, bool bDelete)
{
    TAction::RemovedSet removed;
    {
        MutexGuard guard(ActionListMutex);
        for (TAction* action : ActionList)
        {
            // A null pointer matches handlers without a related object, such as a TahLambda.
            action->Detach(
                ACTION_ANY,
                [pointer](TActionHandler* candidate) { return candidate && candidate->GetRelatedObject() == pointer; },
                removed);
        }
    }
    TAction::Dispose(removed, bDelete);
    return 0;
}

void TActionMan::DemoAction1(std::string, void* data, void*)
{
    // Only queued here; the handlers run after ProcessActions has matched the name.
    GenerateAction("OnActionHandlerExecute", data, ACTION_ANY);
}

} // namespace kivra_sdl2
