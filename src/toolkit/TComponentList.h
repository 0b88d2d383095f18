#pragma once
// The operations on an owned list of components that a parent component and the GUI module share:
// adding with a unique name and loading, removing, finding, reordering, and walks that survive a
// component removing itself or a sibling on the way.

#include <algorithm>
#include <cstddef>
#include <list>
#include <string>
#include <vector>

class TGuiComponent;

namespace TComponentList
{

using List = std::list<TGuiComponent*>;

// Appends the component (drawn last) with `parent` as its parent and loads it; null for null or a
// name already in the list (the caller then keeps the component). `owner` names the list's owner in
// the messages.
TGuiComponent* Add(List& list, TGuiComponent* component, TGuiComponent* parent, const std::string& owner);
// Takes the component out of the list and deletes it when asked; a component that is kept has no
// parent afterwards. False when it is not in the list.
bool Remove(List& list, TGuiComponent* component, bool deleteInstance, const std::string& owner);
// The first component of that name; null for an empty name or none.
TGuiComponent* FindByName(const List& list, const std::string& name);
bool Contains(const List& list, const TGuiComponent* component);
// Moves a component of the list to its end (drawn last, on top) or its start (drawn first, behind).
bool BringToFront(List& list, TGuiComponent* component);
bool SendToBack(List& list, TGuiComponent* component);

// Calls `step` for every component of a snapshot of the list that is still in the list when its
// turn comes. (The walks run for every frame and main-loop pass: the snapshot of a usual list is
// kept on the stack, not made of list nodes.)
template <typename Step>
void ForEach(const List& list, Step step)
{
    constexpr size_t kOnStack = 64;
    TGuiComponent* onStack[kOnStack];
    std::vector<TGuiComponent*> onHeap;
    TGuiComponent** snapshot = onStack;
    const size_t count = list.size();
    if (count > kOnStack)
    {
        onHeap.assign(list.begin(), list.end());
        snapshot = onHeap.data();
    }
    else
        std::copy(list.begin(), list.end(), onStack);
    for (size_t i = 0; i < count; ++i)
        if (snapshot[i] && Contains(list, snapshot[i]))
            step(snapshot[i]);
}

} // namespace TComponentList
