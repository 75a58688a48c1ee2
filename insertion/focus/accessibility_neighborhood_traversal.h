#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace venkal {

template <class Element> struct AccessibilitySearchSeed {
    Element element;
    int distance = 0; // the cost already spent to reach the element
    int depth = 0;    // how many levels below it may still be explored
};

template <class Element> struct AccessibilitySearchCandidate {
    Element element;
    int distance = 0; // the smallest distance at which it was reached
    bool operator==(const AccessibilitySearchCandidate&) const = default;
};

// Explores an accessibility tree around a few seed elements, cheapest frontier entry first,
// and lists every element reached with the smallest distance at which it was reached, in
// discovery order. `limit` bounds the distinct elements, the frontier entries ever added, the
// frontier's length and the children read in all; crossing any bound, or a children read
// that answers nothing, ends the search with no result at all, because a partial
// neighbourhood would rank the wrong field first. Each element's children are read at most
// once per search.
class AccessibilityNeighborhoodTraversal {
public:
    static constexpr int childDistance = 5;

    template <class Element>
    using Children = std::function<std::optional<std::vector<Element>>(const Element&, int maximumCount)>;

    template <class Element>
    static std::optional<std::vector<AccessibilitySearchCandidate<Element>>> candidates(
        const std::vector<AccessibilitySearchSeed<Element>>& seeds, int limit,
        const std::function<size_t(const Element&)>& hash, const std::function<bool(const Element&, const Element&)>& equal,
        const Children<Element>& children)
    {
        if (limit <= 0 || std::size_t(limit) < seeds.size())
            return std::nullopt;
        Search<Element> search { limit, hash, equal };
        for (const auto& seed : seeds) {
            if (!search.admit(seed.element, seed.distance, seed.depth))
                return std::nullopt;
        }
        while (!search.frontier.empty()) {
            const FrontierEntry entry = search.takeCheapest();
            const auto& visits = search.visits[entry.index];
            const auto visit = visits.find(entry.depth);
            if (visit == visits.end() || visit->second != entry.distance)
                continue; // a better visit at this depth was recorded after this entry
            if (entry.depth <= 0)
                continue;
            auto cached = search.childrenCache.find(entry.index);
            if (cached == search.childrenCache.end()) {
                std::optional<std::vector<Element>> read = children(search.nodes[entry.index], search.childAllowance);
                if (!read || read->size() > std::size_t(search.childAllowance))
                    return std::nullopt;
                search.childAllowance -= int(read->size());
                cached = search.childrenCache.emplace(entry.index, std::move(*read)).first;
            }
            // Admission may grow the tables; walk a copy of the indices' elements by position.
            const std::size_t count = cached->second.size();
            for (std::size_t i = 0; i < count; ++i) {
                const Element child = search.childrenCache.at(entry.index)[i];
                if (!search.admit(child, entry.distance + childDistance, entry.depth - 1))
                    return std::nullopt;
            }
        }
        std::vector<AccessibilitySearchCandidate<Element>> result;
        result.reserve(search.nodes.size());
        for (std::size_t i = 0; i < search.nodes.size(); ++i)
            result.push_back({ search.nodes[i], search.bestDistance[i] });
        return result;
    }

private:
    struct FrontierEntry {
        std::size_t index = 0;
        int distance = 0;
        int depth = 0;
    };

    template <class Element> struct Search {
        int limit = 0;
        const std::function<size_t(const Element&)>& hash;
        const std::function<bool(const Element&, const Element&)>& equal;
        std::vector<Element> nodes;
        std::vector<int> bestDistance;
        std::vector<std::map<int, int>> visits; // per node: depth -> distance recorded for it
        std::unordered_map<size_t, std::vector<std::size_t>> buckets;
        std::unordered_map<std::size_t, std::vector<Element>> childrenCache;
        std::vector<FrontierEntry> frontier; // insertion order
        int enqueued = 0;
        int childAllowance = 0;

        Search(int limit, const std::function<size_t(const Element&)>& hash,
            const std::function<bool(const Element&, const Element&)>& equal)
            : limit(limit), hash(hash), equal(equal), childAllowance(limit)
        { }

        FrontierEntry takeCheapest()
        {
            std::size_t best = 0;
            for (std::size_t i = 1; i < frontier.size(); ++i) {
                if (frontier[i].distance < frontier[best].distance)
                    best = i;
            }
            const FrontierEntry entry = frontier[best];
            frontier.erase(frontier.begin() + std::ptrdiff_t(best));
            return entry;
        }

        bool admit(const Element& element, int distance, int depth)
        {
            auto& bucket = buckets[hash(element)];
            std::optional<std::size_t> match;
            for (const std::size_t candidate : bucket) {
                if (equal(nodes[candidate], element)) {
                    match = candidate;
                    break;
                }
            }
            std::size_t index = 0;
            if (match) {
                index = *match;
                if (distance < bestDistance[index])
                    bestDistance[index] = distance;
            } else {
                if (nodes.size() >= std::size_t(limit))
                    return false;
                index = nodes.size();
                nodes.push_back(element);
                bestDistance.push_back(distance);
                visits.emplace_back();
                bucket.push_back(index);
            }
            for (const auto& [visitDepth, visitDistance] : visits[index]) {
                if (visitDepth >= depth && visitDistance <= distance)
                    return true; // explored at least as deep for no more: nothing new below
            }
            if (enqueued >= limit || frontier.size() >= std::size_t(limit))
                return false;
            visits[index][depth] = distance;
            frontier.push_back({ index, distance, depth });
            ++enqueued;
            return true;
        }
    };
};

} // namespace venkal
