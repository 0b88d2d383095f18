/*
 * Keeps a list of component pointers whose order is the drawing order. Add refuses a name that is
 * already taken, then links, appends and loads the component. Removing and reordering first check
 * by address that the component is in the list, so null or a stranger changes nothing.
 */
#include "TComponentList.h"

#include "TGuiComponent.h"

#include <algorithm>
#include <cstdio>

namespace TComponentList
{

TGuiComponent* Add(List& list, TGuiComponent* component, TGuiComponent* parent, const std::string& owner)
{
    if (!component)
        return nullptr;
    const std::string name = component->getName();
    if (!name.empty() && FindByName(list, name))
    {
        std::printf("application::Component \"%s\" already exists in module \"%s\".\n", name.c_str(), owner.c_str());
        return nullptr;
    }
    component->setParent(parent);
    list.push_back(component);
    // The component already has its parent and its place in the list when it loads. A load error
    // is only reported: the component stays in the list and is returned.
    if (component->load() != 0)
        std::printf("application::load() error for %s while adding on \"%s\".\n", name.c_str(), owner.c_str());
    return component;
}

bool Remove(List& list, TGuiComponent* component, bool deleteInstance, const std::string& owner)
{
    if (!Contains(list, component))
        return false;
    std::printf("application::Dropping component %s from %s\n", component->getName().c_str(), owner.c_str());
    // Taken out before the delete, so that a ForEach walk under way no longer finds it in the list
    // and skips it.
    list.erase(std::find(list.begin(), list.end(), component));
    if (deleteInstance)
        delete component;
    else
        component->setParent(nullptr);
    return true;
}

TGuiComponent* FindByName(const List& list, const std::string& name)
{
    if (name.empty())
        return nullptr;
    for (TGuiComponent* component : list)
        if (component && component->getName() == name)
            return component;
    return nullptr;
}

bool Contains(const List& list, const TGuiComponent* component)
{
    return component && std::find(list.begin(), list.end(), component) != list.end();
}

bool BringToFront(List& list, TGuiComponent* component)
{
    if (!Contains(list, component))
        return false;
    list.erase(std::find(list.begin(), list.end(), component));
    // A ForEach walk under way keeps the order of its snapshot; the new order counts from the next
    // walk.
    list.push_back(component);
    return true;
}

bool SendToBack(List& list, TGuiComponent* component)
{
    if (!Contains(list, component))
        return false;
    list.erase(std::find(list.begin(), list.end(), component));
    list.push_front(component);
    return true;
}

} // namespace TComponentList
