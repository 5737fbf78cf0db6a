#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolva {

class GameObject;

namespace detail {

// Bumped by every change that can alter what a scene-wide search finds: an object joining or leaving the
// list, an activation flip, a destruction mark, a component added or removed. FindObjectOfType and
// FindObjectsOfType keep their last answer per type while the version stands, so a search repeated every
// frame (the race's standings, the autopilot waiting for the intro to end) walks the scene only after it
// changed.
inline std::uint64_t g_sceneVersion = 1;
inline void SceneChanged() { ++g_sceneVersion; }

// Bumped when the set of objects that may run a per-frame hook can grow or an object leaves the list: an
// object joining it, a component added (its hooks are not known yet), objects deleted. Activation flips
// leave it alone, so the frame loop's list of hook candidates outlives the pickups and traffic that come
// and go.
inline std::uint64_t g_hookCandidatesVersion = 1;
inline void HookCandidatesChanged() { ++g_hookCandidatesVersion; }

// Whether each object is active in the hierarchy, by its handle slot, kept with every change of the flag.
// The frame loop reads this byte before it looks at a candidate: pools keep hundreds of inactive pickups
// and traffic among the candidates, and passing one by then costs a byte of a small table instead of a
// visit to the component and another to its object.
inline std::vector<std::uint8_t> g_activeBySlot;
inline void NoteActive(std::uint32_t slot, bool active) {
    if (slot >= g_activeBySlot.size()) {
        g_activeBySlot.resize(std::max<std::size_t>(1024, std::size_t{slot} * 2), 0);
    }
    g_activeBySlot[slot] = active ? 1 : 0;
}

// The engine's scene objects in creation order, as plain pointers over the list that owns them; includes
// objects marked destroyed (empty slots between a teardown and the compaction after it are skipped).
// A walk goes by index up to the size the list had when it began, so objects created meanwhile (the list
// grows) are not visited and nothing is invalidated.
class ObjectRange {
public:
    using Owned = std::vector<std::unique_ptr<GameObject>>;
    class Iterator {
    public:
        Iterator(const Owned* list, std::size_t index, std::size_t limit) : m_list(list), m_index(index), m_limit(limit) {
            Skip();
        }
        GameObject* operator*() const { return (*m_list)[m_index].get(); }
        Iterator& operator++() {
            ++m_index;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const {
            return Done() == other.Done() && (Done() || m_index == other.m_index);
        }

    private:
        // Also ends early should the list have been compacted meanwhile.
        bool Done() const { return m_index >= m_limit || m_index >= m_list->size(); }
        void Skip() {
            while (!Done() && (*m_list)[m_index] == nullptr) {
                ++m_index;
            }
        }
        const Owned* m_list;
        std::size_t m_index;
        std::size_t m_limit;
    };

    explicit ObjectRange(const Owned& list) : m_list(&list), m_size(list.size()) {}
    Iterator begin() const { return Iterator(m_list, 0, m_size); }
    Iterator end() const { return Iterator(m_list, m_size, m_size); }

private:
    const Owned* m_list;
    std::size_t m_size;
};

} // namespace detail
} // namespace tolva
