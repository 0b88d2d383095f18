#pragma once
// The operations on an owned list of components that a parent component and the GUI module share:
// adding with a unique name and loading, removing, finding, reordering, and walks that survive a
// component removing itself or a sibling on the way.

#include <list>
#include <string>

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
// turn comes.
template <typename Step>
void ForEach(const List& list, Step step)
{
    const List snapshot = list;
    for (TGuiComponent* component : snapshot)
        if (component && Contains(list, component))
            step(component);
}

} // namespace TComponentList
