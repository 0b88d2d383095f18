#pragma once
// Base of the caches that load a named resource the first time it is asked for and hand out the
// same object afterwards. The entries stay sorted by name, one per name, never with null data.
// The cache does not own what its pointers point to: each derived cache releases its data itself.

#include "Algorithms.h"

#include <list>
#include <string>

template <typename T>
class TMappedData
{
protected:
    struct Element
    {
        Element(const std::string& name, T data) : Name(name), Data(data) {}
        std::string Name;
        T Data;
    };

    TMappedData() = default;
    // Not virtual: a cache is never deleted through this base, so the destructor is kept protected.
    ~TMappedData() = default;

    // Loads the resource named name; null means it could not be made.
    virtual T CreateNew(const std::string& name) = 0;

    // The cached data for name, made through CreateNew on a miss. A failed creation stores nothing,
    // so the next request tries again.
    T GetData(const std::string& name)
    {
        T data = find(mMappedData, name);
        if (data)
            return data;
        data = CreateNew(name);
        if (!data)
            return data;
        return insert(mMappedData, Element(name, data));
    }

    static T find(std::list<Element>& list, const std::string& name)
    {
        auto it = binary_search<Element, std::string>(
            list, name, [](const std::string& key, const Element& e) { return e.Name.compare(key); });
        return it == list.end() ? T() : it->Data;
    }

    static T insert(std::list<Element>& list, const Element& element)
    {
        auto it = insert_sorted<Element>(
            list, element, [](const Element& a, const Element& b) { return a.Name.compare(b.Name) < 0; });
        return it->Data;
    }

    std::list<Element> mMappedData;
};
