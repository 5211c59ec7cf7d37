// The soldiers of a team as the other team sees them: every object carrying the team's tag in
// search order, the same list ordered as soldiers choose their targets (melee before ranged,
// then weakest first, then search order), and an index that finds the nearest of them.
//
// Target choice does not depend on who is asking, so one roster per tag serves every soldier
// of the other team. It is brought up to date on first use in each frame, and again within a
// frame when the tag's members change (the engine's tag version) or when game code reports a
// soldier's life or kind changed. Within a frame the index follows the soldiers' own steps, which
// report each move; between frames it reads every position again, so moves by anything else are
// seen from the next frame on.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "combat/nearest_index.h"
#include "combat/soldier_list.h"
#include "engine/tags.h"
#include "engine/world.h"
#include "vocabulary/enums.h"

namespace kale {

class CornermanManager;

class MyGameManager;

class SoldierRoster : public Service {
 public:
  struct Team {
    SoldierList found;    // every active object with the tag, in the engine's search order
    SoldierList ordered;  // `found`, by kind, then life (both ascending), then search order
    // False when some tagged object carries no soldier: such a list cannot be ordered.
    bool allSoldiers = true;
    NearestIndex index;  // point i is found[i]
    // Changes whenever the members change, and with them the numbering of `found`.
    uint64_t numbering() const { return stamp; }
    // The number in `found` now of the member numbered `i` in numbering `from`, when that was
    // this numbering or the one before it; -1 for one that is not a member any more, or when the
    // numbering is older.
    int Renumber(uint64_t from, int i) const {
      if (from == stamp) return i;
      if (from != previousStamp || i < 0 || size_t(i) >= renumbered.size()) return -1;
      return renumbered[size_t(i)];
    }

   private:
    friend class SoldierRoster;
    bool built = false;
    bool changed = false;  // a life or kind changed since the order was made
    uint64_t frame = 0;
    uint64_t version = 0;
    uint64_t stamp = 0;  // which search order the soldiers' slots refer to
    uint64_t previousStamp = 0;
    std::vector<int> renumbered;  // by number in the numbering before: the number now, or -1
    bool onlyLeft = false;        // the last gathering found no member that was not there before
    // By member, while `aimsFrame` and `aimsStamp` hold: the object a soldier standing in range
    // has as its target (its creation index and one), else 0.
    std::vector<uint64_t> aims;
    uint64_t aimsFrame = 0;
    uint64_t aimsStamp = 0;
    int refits = 0;  // frames the index has been refitted since it was built
    std::vector<Ref<CornermanManager>> soldiers;
    std::vector<int> lives;
    std::vector<CreepType> kinds;
  };

  explicit SoldierRoster(World& world) : world_(world) {
    teams_.reserve(32);
    lists_.reserve(64);
    scratch_.reserve(kRoom);
    starts_.reserve(2 * kRoom + 1);
    slots_.reserve(kRoom);
    previous_.reserve(kRoom);
    for (int i = 0; i < kPooledLists; ++i) {
      lists_.push_back(std::make_shared<SoldierList::Items>());
      lists_.back()->reserve(kRoom);
    }
  }
  // The soldiers a team has room for before its lists grow.
  static constexpr size_t kRoom = 256;
  // Lists made with the roster: the teams' own, and those soldiers still look at from an
  // earlier frame.
  static constexpr int kPooledLists = 16;

  // Makes the team of `tag` now, with its room, so that its first use in a frame allocates
  // nothing; a soldier's creation step calls it for its own tag and the one it searches.
  void Expect(std::string_view tag);

  // The roster of `tag`, up to date.
  const Team& Current(std::string_view tag) { return Current(FindTag(tag)); }
  // The same by the tag's id (tag ids stand once declared), without looking the name up. Most
  // asks find the roster already up to date for this frame.
  const Team& Current(int tagId) {
    if (tagId >= 0 && size_t(tagId) < teams_.size()) {
      const Team& team = teams_[size_t(tagId)];
      if (team.built && !team.changed && team.frame == world_.time().frameCount &&
          team.version == world_.tagVersion(tagId))
        return team;
    }
    return BringUpToDate(tagId);
  }
  // A soldier's own step has just moved it.
  void Moved(CornermanManager& soldier);
  // A soldier's life or kind has changed: the order is made again before its next use.
  void Changed(const GameObject& soldier);
  // Soldiers take their frame steps in their team's search order, and in a crowd of thousands
  // each one's record, object and children are far from the last one's: at the start of a
  // soldier's step, those of the next few soldiers are asked for, so that their loads overlap
  // this step instead of stalling theirs.
  void PrefetchAfter(const CornermanManager& soldier) const;

  // The soldiers of the team whose `found` or `ordered` is the very list `view` looks at, in
  // `found`'s order; nullptr when no team's list is. Entry i is the soldier of found[i] (none
  // for an entry that carries no soldier).
  const std::vector<Ref<CornermanManager>>* SoldiersOf(const SoldierList& view) const;

  // Lets every soldier of the team whose list `view` is, standing in range with `attacked` as
  // its target, strike; false (and nobody woken) when no team's list is `view`. What each soldier
  // stands in range to strike is read once in a frame, at the first blow, and followed after
  // that through `Aimed`, so the blows after the first do not read every soldier again.
  bool WakeStrikers(const SoldierList& view, const GameObject& attacked);
  // A soldier's own step has just changed its target or whether it stands in range.
  void Aimed(const CornermanManager& soldier);

  // Teams are kept, emptied, with their room: the next scene's soldiers fill them again.
  void OnSceneCleared() override;

  // The match controller the soldiers report to, found by the first soldier made and kept while
  // it stays (a scene has one).
  Ref<MyGameManager> match;

 private:
  Team& TeamAt(int id);
  const Team& BringUpToDate(int id);
  void Gather(Team& team, std::string_view tag);
  bool ReadLives(Team& team);
  void Order(Team& team);
  void Place(Team& team, bool newMembers);

  // A list for a team's new `found` or `ordered`: one of the pool's that no soldier looks at any
  // more, refilled in place, or a new one when every list is still seen.
  std::shared_ptr<SoldierList::Items> FreeList();

  World& world_;
  std::vector<Team> teams_;  // by tag id
  uint64_t nextStamp_ = 1;
  std::vector<Vec3> scratch_;
  // Kept from frame to frame, so that a steady frame grows no list.
  std::vector<std::shared_ptr<SoldierList::Items>> lists_;
  std::vector<uint32_t> starts_;
  std::vector<size_t> slots_;
  std::vector<Ref<CornermanManager>> previous_;  // the soldiers of the last gathering
};

}  // namespace kale
