#include "combat/soldier_roster.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "combat/cornerman_manager.h"
#include "engine/prefetch.h"
#include "engine/tags.h"

namespace kale {

namespace {
// Lives usually span a few values, so the order is made by counting when the span is small.
constexpr int kCountingSpan = 1024;
// Soldiers walk together, so the index's tree is only refitted to the new positions from frame
// to frame and after soldiers fall, and built afresh now and then (and whenever one joins).
constexpr int kRefitsPerBuild = 15;
// How far ahead the roster's own walks over every soldier ask.
constexpr size_t kWalkAhead = 8;
// How many of the last members still here a gathering looks through for each object found.
constexpr int kLookAhead = 4;
// The size of team from which a soldier's step asks for the next soldiers' records.
constexpr size_t kAskAheadFrom = 256;
}  // namespace

SoldierRoster::Team& SoldierRoster::TeamAt(int id) {
  while (size_t(id) >= teams_.size()) {
    teams_.emplace_back();
    Team& fresh = teams_.back();
    fresh.soldiers.reserve(kRoom);
    fresh.lives.reserve(kRoom);
    fresh.kinds.reserve(kRoom);
    fresh.renumbered.reserve(kRoom);
    fresh.aims.reserve(kRoom);
    fresh.index.Reserve(kRoom);
  }
  return teams_[size_t(id)];
}

void SoldierRoster::Expect(std::string_view tag) {
  int id = FindTag(tag);
  if (id < 0) return;
  TeamAt(id);
  // The engine's answer for the tag is made with its first search, and refilled in place after.
  world_.FindWithTag(tag);
}

const SoldierRoster::Team& SoldierRoster::BringUpToDate(int id) {
  static const Team kNoTeam;
  if (id < 0) return kNoTeam;
  Team& team = TeamAt(id);
  uint64_t frame = world_.time().frameCount;
  uint64_t version = world_.tagVersion(id);
  bool newMembers = !team.built || team.version != version;
  bool newFrame = team.frame != frame;
  if (!newMembers && !newFrame && !team.changed) return team;

  if (newMembers) Gather(team, TagName(id));
  bool livesChanged = ReadLives(team);
  if (newMembers || livesChanged) Order(team);
  if (newMembers || newFrame) Place(team, newMembers);
  team.built = true;
  team.changed = false;
  team.frame = frame;
  team.version = version;
  return team;
}

// A use count of 1 means that only the pool holds the list, so no view can see it being cleared
// and refilled. A list still held by a roster or by a soldier's view counts higher and is passed
// over.
std::shared_ptr<SoldierList::Items> SoldierRoster::FreeList() {
  for (auto& list : lists_)
    if (list.use_count() == 1) {
      list->clear();
      return list;
    }
  lists_.push_back(std::make_shared<SoldierList::Items>());
  lists_.back()->reserve(kRoom);
  return lists_.back();
}

void SoldierRoster::OnSceneCleared() {
  for (Team& team : teams_) {
    team.found = {};
    team.ordered = {};
    team.allSoldiers = true;
    team.built = team.changed = false;
    team.frame = team.version = 0;
    team.refits = 0;
    team.previousStamp = 0;
    team.renumbered.clear();
    team.aims.clear();
    team.aimsFrame = team.aimsStamp = 0;
    team.soldiers.clear();
    team.lives.clear();
    team.kinds.clear();
  }
}

void SoldierRoster::Gather(Team& team, std::string_view tag) {
  TagList tagged = world_.FindWithTag(tag);
  std::shared_ptr<SoldierList::Items> list = FreeList();
  list->assign(tagged.begin(), tagged.end());
  const SoldierList::Items& found = *list;
  // The search goes through the objects in the order they were made, so the members mostly
  // come again in the last gathering's order, less those that went: an object met again keeps
  // the soldier found for it then (components are neither taken off nor put before others),
  // without its components being looked through again. Only one found without a soldier then,
  // or not met among the next few of the last members, is looked up.
  const SoldierList& before = team.found;
  previous_.assign(team.soldiers.begin(), team.soldiers.end());
  team.soldiers.assign(found.size(), nullptr);
  team.allSoldiers = true;
  // Members met again keep where their soldiers' last searches found them, for the next ones.
  team.renumbered.assign(before.size(), -1);
  team.onlyLeft = true;
  size_t next = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    const GameObject* o = found[i].TryGet();
    size_t at = next;
    for (int live = 0; at < before.size(); ++at) {
      const GameObject* b = before[at].TryGet();
      if (b == o || (b && ++live > kLookAhead)) break;
    }
    if (at < before.size() && before[at].TryGet() == o && previous_[at]) {
      team.soldiers[i] = previous_[at];
      team.renumbered[at] = int(i);
      next = at + 1;
    } else {
      team.soldiers[i] = Ref<CornermanManager>(SoldierOf(*o));
      team.onlyLeft = false;
    }
    if (!team.soldiers[i]) team.allSoldiers = false;
  }
  team.found = SoldierList(std::shared_ptr<const SoldierList::Items>(std::move(list)));
  team.lives.clear();
  team.kinds.clear();
}

bool SoldierRoster::ReadLives(Team& team) {
  size_t n = team.soldiers.size();
  bool changed = team.lives.size() != n;
  team.lives.resize(n);
  team.kinds.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Each soldier's record is far from the last one's in a big team: asked for a few ahead.
    if (i + kWalkAhead < n)
      if (const CornermanManager* later = team.soldiers[i + kWalkAhead].TryGet()) {
        __builtin_prefetch(&later->life);
        __builtin_prefetch(&later->creepType);
      }
    const CornermanManager* s = team.soldiers[i].TryGet();
    int life = s ? s->life : 0;
    CreepType kind = s ? s->creepType : CreepType::Melee;
    if (life != team.lives[i] || kind != team.kinds[i]) {
      team.lives[i] = life;
      team.kinds[i] = kind;
      changed = true;
    }
  }
  return changed;
}

void SoldierRoster::Order(Team& team) {
  size_t n = team.found.size();
  std::shared_ptr<SoldierList::Items> list = FreeList();
  SoldierList::Items& ordered = *list;
  if (n > 0) {
    // Plain names, not a structured binding: the key's lambda captures the lowest life.
    auto range = std::minmax_element(team.lives.begin(), team.lives.end());
    int64_t lowest = *range.first;
    int64_t span = int64_t(*range.second) - lowest + 1;
    if (span <= kCountingSpan) {
      // A stable counting sort on (kind, life): buckets in key order, search order within.
      std::vector<uint32_t>& start = starts_;
      start.assign(size_t(2 * span) + 1, 0);
      auto key = [&](size_t i) {
        return size_t(team.kinds[i] == CreepType::Ranged ? span : 0) +
               size_t(int64_t(team.lives[i]) - lowest);
      };
      for (size_t i = 0; i < n; ++i)
        ++start[key(i) + 1];
      std::partial_sum(start.begin(), start.end(), start.begin());
      std::vector<size_t>& slot = slots_;
      slot.resize(n);
      for (size_t i = 0; i < n; ++i)
        slot[start[key(i)]++] = i;
      for (size_t i : slot)
        ordered.push_back(team.found[i]);
    } else {
      // Search order breaks ties, so a plain sort (which, unlike a stable one, takes no
      // buffer of its own) gives the stable order.
      std::vector<size_t>& idx = slots_;
      idx.resize(n);
      std::iota(idx.begin(), idx.end(), size_t(0));
      std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        if (team.kinds[a] != team.kinds[b]) return team.kinds[a] < team.kinds[b];
        if (team.lives[a] != team.lives[b]) return team.lives[a] < team.lives[b];
        return a < b;
      });
      for (size_t i : idx)
        ordered.push_back(team.found[i]);
    }
  }
  team.ordered = SoldierList(std::shared_ptr<const SoldierList::Items>(std::move(list)));
}

void SoldierRoster::Place(Team& team, bool newMembers) {
  size_t n = team.found.size();
  scratch_.resize(n);
  constexpr float kFar = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < n; ++i) {
    if (i + kWalkAhead < n)
      if (const GameObject* later = team.found[i + kWalkAhead].TryGet()) later->node().Prefetch();
    const GameObject* o = team.found[i].TryGet();
    scratch_[i] = o ? o->node().position() : Vec3{kFar, kFar, kFar};
  }
  if (newMembers && team.onlyLeft && team.refits < kRefitsPerBuild) {
    // Soldiers that fell leave the tree as it stands: the rest keep their leaves.
    team.index.Drop(team.renumbered, scratch_);
    ++team.refits;
  } else if (newMembers || team.refits >= kRefitsPerBuild) {
    team.index.Build(scratch_);
    team.refits = 0;
  } else {
    team.index.Refit(scratch_);
    ++team.refits;
  }
  if (!newMembers) return;
  // The soldiers' places in the search order hold until the members change.
  team.previousStamp = team.stamp;
  team.stamp = nextStamp_++;
  for (size_t i = 0; i < n; ++i)
    if (CornermanManager* s = team.soldiers[i].TryGet()) {
      s->rosterSlot_ = int(i);
      s->rosterStamp_ = team.stamp;
    }
}

// The slot is trusted only while its stamp matches the team's. With an older stamp the number
// could belong to another soldier, whose point would be moved instead.
void SoldierRoster::Moved(CornermanManager& soldier) {
  int id = soldier.gameObject().tagId();
  if (id < 0 || size_t(id) >= teams_.size()) return;
  Team& team = teams_[size_t(id)];
  // A roster that is out of date reads every position when it is next used.
  if (!team.built || team.stamp != soldier.rosterStamp_ || team.frame != world_.time().frameCount ||
      team.version != world_.tagVersion(id))
    return;
  team.index.Move(soldier.rosterSlot_, soldier.node().position());
}

namespace {
// The team whose list (in search order or ordered) `view` is; null when none.
template <class Teams>
auto* TeamOf(Teams& teams, const SoldierList& view) {
  for (auto& team : teams)
    if (view.SharesWith(team.found) || view.SharesWith(team.ordered)) return &team;
  return static_cast<decltype(&teams[0])>(nullptr);
}
}  // namespace

const std::vector<Ref<CornermanManager>>* SoldierRoster::SoldiersOf(const SoldierList& view) const {
  const Team* team = TeamOf(teams_, view);
  return team ? &team->soldiers : nullptr;
}

namespace {
uint64_t AimOf(const CornermanManager* s) {
  if (!s || !s->attackRange) return 0;
  const GameObject* target = s->target.TryGet();
  return target ? target->creationIndex() + 1 : 0;
}
}  // namespace

bool SoldierRoster::WakeStrikers(const SoldierList& view, const GameObject& attacked) {
  Team* found = TeamOf(teams_, view);
  if (!found) return false;
  Team& team = *found;
  size_t n = team.soldiers.size();
  uint64_t frame = world_.time().frameCount;
  if (team.aimsFrame != frame || team.aimsStamp != team.stamp || team.aims.size() != n) {
    team.aims.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (i + kWalkAhead < n)
        if (const CornermanManager* later = team.soldiers[i + kWalkAhead].TryGet())
          __builtin_prefetch(&later->attackRange);
      team.aims[i] = AimOf(team.soldiers[i].TryGet());
    }
    team.aimsFrame = frame;
    team.aimsStamp = team.stamp;
  }
  // Who is woken does not depend on the order.
  uint64_t aim = attacked.creationIndex() + 1;
  for (size_t i = 0; i < n; ++i)
    if (team.aims[i] == aim)
      if (CornermanManager* s = team.soldiers[i].TryGet()) s->canAttack = true;
  return true;
}

void SoldierRoster::Aimed(const CornermanManager& soldier) {
  // The soldier's place is in the team whose numbering it was given, which is its tag's unless
  // it was tagged again since.
  Team* team = nullptr;
  int id = soldier.gameObject().tagId();
  if (id >= 0 && size_t(id) < teams_.size() && teams_[size_t(id)].stamp == soldier.rosterStamp_)
    team = &teams_[size_t(id)];
  for (size_t t = 0; !team && t < teams_.size(); ++t)
    if (teams_[t].stamp == soldier.rosterStamp_) team = &teams_[t];
  // Aims not read yet in this frame are read whole at the next blow.
  if (!team || team->aimsFrame != world_.time().frameCount || team->aimsStamp != team->stamp ||
      soldier.rosterSlot_ < 0 || size_t(soldier.rosterSlot_) >= team->aims.size())
    return;
  team->aims[size_t(soldier.rosterSlot_)] = AimOf(&soldier);
}

void SoldierRoster::PrefetchAfter(const CornermanManager& soldier) const {
  int id = soldier.gameObject().tagId();
  if (id < 0 || size_t(id) >= teams_.size()) return;
  const Team& team = teams_[size_t(id)];
  if (!team.built || team.stamp != soldier.rosterStamp_ || soldier.rosterSlot_ < 0) return;
  // Each stage reaches what it asks for through what the stage before brought near: three
  // soldiers on, the object (through the world's table) and the record; two on, the object's list
  // of children; one on, the children's placements, which the soldier's turn marks.
  size_t slot = size_t(soldier.rosterSlot_);
  size_t n = team.soldiers.size();
  // A team of a few dozen stays in the caches from frame to frame, and the asks would only
  // cost their own work.
  if (n < kAskAheadFrom) return;
  if (slot + 3 < n) {
    if (const GameObject* o = team.found[slot + 3].TryGet()) PrefetchBytes(o, sizeof(GameObject));
    if (const CornermanManager* s = team.soldiers[slot + 3].TryGet())
      PrefetchBytes(s, sizeof(CornermanManager));
  }
  if (slot + 2 < n)
    if (const GameObject* o = team.found[slot + 2].TryGet())
      __builtin_prefetch(o->node().children().data());
  if (slot + 1 < n)
    if (const GameObject* o = team.found[slot + 1].TryGet())
      for (const GameObject* child : o->node().children())
        PrefetchBytes(&child->node(), sizeof(Node));
}

// Only raises a flag, so several hits in a row cost one reordering. A tag without an entry needs
// none, as its first request reads all lives.
void SoldierRoster::Changed(const GameObject& soldier) {
  int id = soldier.tagId();
  if (id >= 0 && size_t(id) < teams_.size()) teams_[size_t(id)].changed = true;
}

}  // namespace kale
