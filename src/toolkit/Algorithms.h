#pragma once
// Sorted std::list helpers: insertion that keeps the order stable for equal elements, and a search
// by key that finds the element inserted last among equal ones.

#include <algorithm>
#include <functional>
#include <iterator>
#include <list>

namespace algorithms_detail
{
// Keeps a parameter out of template argument deduction, so callers may pass lambdas and literals.
template <typename T>
struct NonDeduced
{
    using type = T;
};
} // namespace algorithms_detail

// Inserts a copy of item after every element that does not sort after it (the upper bound by less)
// and returns the position of the new element.
template <typename T>
typename std::list<T>::iterator insert_sorted(
    std::list<T>& list, const typename algorithms_detail::NonDeduced<T>::type& item,
    const typename algorithms_detail::NonDeduced<std::function<bool(const T&, const T&)>>::type& less)
{
    auto position = std::upper_bound(list.begin(), list.end(), item, less);
    return list.insert(position, item);
}

// The element that compares equal to key, or end(). compare(key, element) is negative when the
// element sorts before the key, zero when equal, positive when it sorts after it. Of several equal
// elements the last one is found.
template <typename T, typename K>
typename std::list<T>::iterator binary_search(
    std::list<T>& list, const K& key,
    const typename algorithms_detail::NonDeduced<std::function<int(const K&, const T&)>>::type& compare)
{
    auto after = std::upper_bound(list.begin(), list.end(), key,
                                  [&compare](const K& k, const T& element) { return compare(k, element) > 0; });
    if (after == list.begin())
        return list.end();
    auto candidate = std::prev(after);
    return compare(key, *candidate) == 0 ? candidate : list.end();
}
