#pragma once
// One named action and its handlers, one list per handle type. The action owns its handlers.

#include "TActionHandler.h"

#include <SDL2/SDL_mutex.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kivra_sdl2
{

class TActionMan;

class TAction
{
public:
    static constexpr int kHandleTypes = 4;

    // listMutex, when given, guards the handler lists (the action manager's list mutex).
    explicit TAction(const std::string& name, SDL_mutex* listMutex = nullptr);
    TAction(const TAction&) = delete;
    TAction& operator=(const TAction&) = delete;
    // Deletes every handler (each once, however often it is registered).
    ~TAction();

    // Appends the handler to the list of its type; ACTION_ASYNC wraps it first. Refuses a null handler
    // and ACTION_ANY (logged). 0 when registered, -1 when refused.
    int RegisterActionHandler(TActionHandler* handler, ActionHandleType type);
    // Removes every occurrence of the handler from the list of the type (all lists for ACTION_ANY),
    // directly or inside an asynchronous wrapper; deletes it when asked and only when it was found. 0.
    int UnregisterActionHandler(TActionHandler* handler, bool bDelete, ActionHandleType type);
    // Removes every handler whose related object is the pointer, deleting each when asked; how many
    // list entries were removed.
    int UnregisterActionHandlersByRelatedObject(const void* pointer, bool bDelete);

    size_t GetHandlersCount(ActionHandleType type) const;
    // Runs the handlers of the type in registration order; a once-only handler is deleted after its
    // run. An exception from a handler leaves at once.
    void Execute(void* data, ActionHandleType type);
    const std::string& GetName() const { return Name; }

    int32_t Enabled = 1;

private:
    friend class TActionMan;
    using HandlerList = std::vector<TActionHandler*>;
    // What was taken out of the lists for one underlying handler: direct entries and async wrappers.
    struct Removed
    {
        int Direct = 0;
        std::vector<TAsyncActionHandler*> Wrappers;
    };
    using RemovedSet = std::map<TActionHandler*, Removed>;

    // Takes out the entries whose underlying handler passes the test, from the lists of the type.
    int Detach(ActionHandleType type, const std::function<bool(TActionHandler*)>& test, RemovedSet& removed);
    // Frees what Detach took out: wrappers always; the handler itself once, when asked.
    static void Dispose(RemovedSet& removed, bool bDelete);

    void LockLists() const;
    void UnlockLists() const;
    bool Contains(ActionHandleType type, const TActionHandler* handler) const;

    std::string Name;
    HandlerList Handlers[kHandleTypes];
    SDL_mutex* mListMutex;
    // Run entries of this action being executed right now, and whether it was deleted meanwhile; both
    // kept by the action manager under its list mutex.
    int mRunning = 0;
    bool mDeletePending = false;
};

} // namespace kivra_sdl2
