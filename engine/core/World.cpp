#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <new>

namespace engine {

namespace {
constexpr const char* kUntagged = "Untagged";

struct NoticeScope {
  explicit NoticeScope(int& d) : depth(d) { ++depth; }
  ~NoticeScope() { --depth; }
  int& depth;
};
}  // namespace

World::World(uint64_t seed) : random_(seed), routines_(clock_), scenes_(*this) {
  TagId(kUntagged);
}

World::~World() {
  DestroyAll();
  systems_.clear();
}

// ---------------------------------------------------------------- objects

GameObject& World::NewObject(std::string name) {
  GameObject& go = *new (objectSlots_.Allocate()) GameObject(*this, std::move(name));
  handles_.Register(go, nextSeq_++);
  handles_.Register(go.transform_, nextSeq_++);
  go.storeIndex_ = static_cast<uint32_t>(objects_.size());
  objects_.push_back(&go);
  return go;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
  GameObject& go = NewObject(std::move(name));
  if (parent) {
    AddChild(*parent, go.transform_);
    go.transform_.parent_ = parent;
    go.transform_.MarkDirty();
  } else {
    AttachRoot(go, scenes_.targetScene());
  }
  RefreshActive(go);
  return go;
}

void World::AttachRoot(GameObject& go, Scene& scene) {
  go.scene_ = &scene;
  scene.roots_.push_back(&go);
}

void World::AddChild(Transform& parent, Transform& child) {
  parent.children_.push_back(&child);
  ++childEdits_;
}

void World::DetachFromParentOrScene(GameObject& go) {
  Transform& t = go.transform_;
  if (t.parent_) {
    ++childEdits_;
    for (Transform* a = t.parent_; a; a = a->parent_) ++a->departuresBelow_;
    // One entry each; whole scenes and pools go front to back, so the find is short.
    auto& c = t.parent_->children_;
    if (auto it = std::find(c.begin(), c.end(), &t); it != c.end()) c.erase(it);
    t.parent_ = nullptr;
  } else if (go.scene_) {
    auto& r = go.scene_->roots_;
    if (auto it = std::find(r.begin(), r.end(), &go); it != r.end()) r.erase(it);
  }
  go.scene_ = nullptr;
}

void World::Reparent(Transform& t, Transform* parent, bool keepWorld) {
  if (parent == t.parent_) return;
  GameObject& go = t.gameObject();
  if (parent && parent->IsChildOf(t)) {
    log_.Error("SetParent refused: '" + parent->gameObject().name() + "' is inside '" + go.name() + "'");
    return;
  }
  const Vec3 pos = t.position();
  const Quat rot = t.rotation();
  const Vec3 scale = t.lossyScale();
  Scene* scene = go.scene();
  DetachFromParentOrScene(go);
  if (parent) {
    AddChild(*parent, t);
    t.parent_ = parent;
  } else {
    AttachRoot(go, scene ? *scene : scenes_.targetScene());
  }
  if (keepWorld) {
    if (parent) {
      t.localPosition_ = parent->InverseTransformPoint(pos);
      t.localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * rot);
      const Vec3 ps = parent->lossyScale();
      auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
      t.localScale_ = {d(scale.x, ps.x), d(scale.y, ps.y), d(scale.z, ps.z)};
    } else {
      t.localPosition_ = pos;
      t.localRotation_ = rot;
      t.localScale_ = scale;
    }
  }
  t.MarkDirty();
  ++hierarchyChanges_;
  RefreshActive(go);
}

uint16_t World::TagId(std::string_view tag) {
  if (auto it = tagIds_.find(tag); it != tagIds_.end()) return it->second;
  if (tags_.size() > UINT16_MAX) {
    log_.Error("too many tags; '" + std::string(tag) + "' is left Untagged");
    return 0;
  }
  const auto id = static_cast<uint16_t>(tags_.size());
  tags_.push_back({std::string(tag), {}, 0});
  tagIds_.emplace(std::string(tag), id);
  return id;
}

void World::SetTag(GameObject& go, uint16_t tag) {
  if (go.tag_ == tag) return;
  auto bySeq = [](const TagMember& m, uint64_t seq) { return m.seq < seq; };
  const uint64_t seq = go.creationOrder();
  if (go.tag_ != 0) {
    TagList& l = tags_[go.tag_];
    auto it = std::lower_bound(l.members.begin(), l.members.end(), seq, bySeq);
    if (it != l.members.end() && it->object == &go) {
      it->object = nullptr;
      if (++l.holes * 2 > l.members.size()) {
        std::erase_if(l.members, [](const TagMember& m) { return m.object == nullptr; });
        l.holes = 0;
      }
    }
  }
  go.tag_ = tag;
  if (tag != 0) {
    TagList& l = tags_[tag];
    auto at = std::lower_bound(l.members.begin(), l.members.end(), seq, bySeq);
    if (at != l.members.end() && at->seq == seq) {  // its own hole, from an earlier untagging
      at->object = &go;
      --l.holes;
    } else {
      l.members.insert(at, {seq, &go});
    }
  }
}

GameObject* World::FindWithTag(std::string_view tag) const {
  auto it = tagIds_.find(tag);
  if (it == tagIds_.end() || it->second == 0) return nullptr;
  for (const TagMember& m : tags_[it->second].members)
    if (m.object && m.object->activeInHierarchy_) return m.object;
  return nullptr;
}

std::vector<GameObject*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  auto it = tagIds_.find(tag);
  if (it == tagIds_.end() || it->second == 0) return out;
  for (const TagMember& m : tags_[it->second].members)
    if (m.object && m.object->activeInHierarchy_) out.push_back(m.object);
  return out;
}

namespace {
GameObject* FindActiveByName(const Transform& t, std::string_view name) {
  const GameObject& go = t.gameObject();
  if (!go.activeInHierarchy()) return nullptr;
  if (go.name() == name) return const_cast<GameObject*>(&go);
  for (const Transform* c : t.children())
    if (GameObject* hit = FindActiveByName(*c, name)) return hit;
  return nullptr;
}
}  // namespace

GameObject* World::Find(std::string_view nameOrPath) const {
  const size_t slash = nameOrPath.find('/');
  for (Scene* s : const_cast<SceneManager&>(scenes_).loadedScenes()) {
    for (GameObject* root : s->roots()) {
      if (slash == std::string_view::npos) {
        if (GameObject* hit = FindActiveByName(root->transform_, nameOrPath)) return hit;
      } else if (root->name() == nameOrPath.substr(0, slash)) {
        Transform* t = root->transform_.Find(nameOrPath.substr(slash + 1));
        if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
      }
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- components and activation

void World::AttachComponent(GameObject& go, std::unique_ptr<Component> c, uint32_t notices,
                            Component* (*clone)(const Component&)) {
  Component& comp = *c;
  comp.gameObject_ = &go;
  comp.notices_ = notices;
  comp.clone_ = clone;
  handles_.Register(comp, nextSeq_++);
  go.components_.push_back(std::move(c));
  go.NoteTaker(go.components_.size() - 1);
  if (go.activeInHierarchy_) RefreshComponent(comp);
}

void World::RefreshActive(GameObject& go) {
  const Transform* parent = go.transform_.parent_;
  const bool above = parent ? parent->gameObject().activeInHierarchy_ : (go.scene_ && go.scene_->loaded_);
  const bool now = go.activeSelf_ && above;
  if (now == go.activeInHierarchy_) return;
  go.activeInHierarchy_ = now;
  // Index loops: notices may add components or children while we walk.
  for (size_t i = 0; i < go.components_.size(); ++i) {
    Component& c = *go.components_[i];
    RefreshComponent(c);
    if (!go.activeInHierarchy_) routines_.StopAll(c);
  }
  for (size_t i = 0; i < go.transform_.children_.size(); ++i)
    RefreshActive(go.transform_.children_[i]->gameObject());
}

void World::RefreshComponent(Component& c) {
  GameObject& go = *c.gameObject_;
  NoticeScope scope(noticeDepth_);
  if (go.activeInHierarchy_ && !c.awoken_ && !c.destroying_) {
    c.awoken_ = true;
    if (c.notices_ & kNoticeAwake) c.Awake();
  }
  const bool want = go.activeInHierarchy_ && c.enabled_ && !c.destroying_;
  if (want == c.live_) return;
  c.live_ = want;
  const uint32_t n = c.notices_;
  // Lists change before the notice runs, so a notice that flips the state again stays consistent.
  if (want) {
    if (n & kNoticeFixedUpdate) fixedList_.Add(&c);
    if (n & kNoticeUpdate) updateList_.Add(&c);
    if (n & kNoticeLateUpdate) lateList_.Add(&c);
    if (n & kNoticeApplicationPause) pauseList_.Add(&c);
    if (n & kNoticeApplicationQuit) quitList_.Add(&c);
    if (!c.started_ && (n & (kNoticeStart | kNoticeUpdate | kNoticeFixedUpdate | kNoticeLateUpdate)))
      startList_.Add(&c);
    if (n & kNoticeOnEnable) c.OnEnable();
  } else {
    fixedList_.Remove(&c);
    updateList_.Remove(&c);
    lateList_.Remove(&c);
    pauseList_.Remove(&c);
    quitList_.Remove(&c);
    startList_.Remove(&c);
    if (n & kNoticeOnDisable) c.OnDisable();
  }
}

void World::SetResting(Component& c, bool resting) {
  // Lists follow the live state: a component that is not live is in none of them, and whatever
  // makes it live again lists it anew.
  if (!c.live_) return;
  if (resting) {
    fixedList_.Remove(&c);
    updateList_.Remove(&c);
    lateList_.Remove(&c);
    return;
  }
  const uint32_t n = c.notices_;
  if (n & kNoticeFixedUpdate) fixedList_.Add(&c);
  if (n & kNoticeUpdate) updateList_.Add(&c);
  if (n & kNoticeLateUpdate) lateList_.Add(&c);
}

void World::SendTriggerEnter(GameObject& to, Collider& other) {
  if (!to.triggerTakers_ && to.components_.size() <= GameObject::kTakerBits) return;
  const auto t0 = stageTimes_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  // The takers are read again after each notice: one may add components to the object.
  for (size_t i = to.NextTaker(to.triggerTakers_, 0); i < to.components_.size();
       i = to.NextTaker(to.triggerTakers_, i + 1)) {
    Component& c = *to.components_[i];
    if (c.live_ && (c.notices_ & kNoticeTriggerEnter)) c.OnTriggerEnter(other);
  }
  if (stageTimes_)
    stageTimes_->notices += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void World::SendCollisionEnter(GameObject& to, const Collision& contact) {
  if (!to.collisionTakers_ && to.components_.size() <= GameObject::kTakerBits) return;
  const auto t0 = stageTimes_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  for (size_t i = to.NextTaker(to.collisionTakers_, 0); i < to.components_.size();
       i = to.NextTaker(to.collisionTakers_, i + 1)) {
    Component& c = *to.components_[i];
    if (c.live_ && (c.notices_ & kNoticeCollisionEnter)) c.OnCollisionEnter(contact);
  }
  if (stageTimes_)
    stageTimes_->notices += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---------------------------------------------------------------- copying

GameObject& World::CloneTree(const GameObject& src, Transform* parent, CloneContext& ctx, bool root) {
  GameObject& dst = NewObject(root ? src.name_ + "(Clone)" : src.name_);
  SetTag(dst, src.tag_);
  dst.layer_ = src.layer_;
  dst.activeSelf_ = src.activeSelf_;
  const Transform& st = src.transform_;
  Transform& dt = dst.transform_;
  dt.localPosition_ = st.localPosition_;
  dt.localRotation_ = st.localRotation_;
  dt.localScale_ = st.localScale_;
  if (parent) {
    AddChild(*parent, dt);
    dt.parent_ = parent;
  }
  dt.MarkDirty();
  ctx.Map(src, dst);
  ctx.Map(st, dt);
  // Room for the copy's lists at once: a pool copies its template in mid-fight.
  dst.components_.reserve(src.components_.size());
  dt.children_.reserve(st.children_.size());
  for (const auto& c : src.components_) {
    if (c->destroying_) continue;
    assert(c->clone_ && "component type cannot be copied");
    Component* copy = c->clone_(*c);
    if (!copy) {
      log_.Error("Instantiate: a component of '" + src.name_ + "' cannot be copied; skipped");
      continue;
    }
    AttachComponent(dst, std::unique_ptr<Component>(copy), c->notices_, c->clone_);
    ctx.Map(*c, *copy);
  }
  for (const Transform* child : st.children_) CloneTree(child->gameObject(), &dt, ctx, false);
  return dst;
}

GameObject& World::Instantiate(const GameObject& original, Transform* parent) {
  CloneContext ctx;
  GameObject& copy = CloneTree(original, nullptr, ctx, true);
  ctx.Remap();
  Transform& t = copy.transform_;
  if (parent) {
    AddChild(*parent, t);
    t.parent_ = parent;
  } else {
    AttachRoot(copy, scenes_.targetScene());
    t.localPosition_ = original.transform_.position();
    t.localRotation_ = original.transform_.rotation();
    t.localScale_ = original.transform_.lossyScale();
  }
  t.MarkDirty();
  RefreshActive(copy);
  return copy;
}

// ---------------------------------------------------------------- destruction

void World::Destroy(GameObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  destroyObjects_.emplace_back(object);
}

void World::Destroy(Component& component) {
  destroyComponents_.emplace_back(component);
}

void World::Destroy(Transform&) {
  log_.Error("Destroy: a transform goes with its object; destroy the object instead");
}

void World::FlushDestroyed() {
  assert(!inFrame_ && "FlushDestroyed is for use outside a frame");
  for (int pass = 0; pass < 64 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++pass) {
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& r : comps)
      if (Component* c = r.get()) DestroyComponentNow(*c);
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (auto& r : objs)
      if (GameObject* g = r.get()) DestroyNow(*g);
  }
}

void World::DestroyComponentNow(Component& c) {
  GameObject& go = *c.gameObject_;
  c.destroying_ = true;
  RefreshComponent(c);
  routines_.StopAll(c);
  if (c.awoken_ && (c.notices_ & kNoticeOnDestroy)) {
    NoticeScope scope(noticeDepth_);
    c.OnDestroy();
  }
  routines_.StopAll(c);
  handles_.Unregister(c);
  auto it = std::find_if(go.components_.begin(), go.components_.end(),
                         [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
  if (it != go.components_.end()) {
    go.components_.erase(it);
    go.triggerTakers_ = go.collisionTakers_ = 0;
    for (size_t i = 0; i < go.components_.size(); ++i) go.NoteTaker(i);
  }
}

void World::DestroyNow(GameObject& go) {
  go.destroyPending_ = true;
  go.activeSelf_ = false;
  RefreshActive(go);  // OnDisable through the subtree
  // Collect the subtree, then tell every awoken component.
  std::vector<GameObject*> tree{&go};
  for (size_t i = 0; i < tree.size(); ++i)
    for (Transform* c : tree[i]->transform_.children_) tree.push_back(&c->gameObject());
  const uint64_t editsBefore = childEdits_;
  {
    NoticeScope scope(noticeDepth_);
    for (size_t t = 0; t < tree.size(); ++t) {
      GameObject* g = tree[t];
      g->destroyPending_ = true;
      for (size_t i = 0; i < g->components_.size(); ++i) {
        Component& c = *g->components_[i];
        if (c.destroying_) continue;
        c.destroying_ = true;
        RefreshComponent(c);
        routines_.StopAll(c);
        if (c.awoken_ && (c.notices_ & kNoticeOnDestroy)) c.OnDestroy();
      }
    }
  }
  // A notice may have moved part of the tree elsewhere, added to it or reordered it; re-collect
  // what is still attached (a whole army is large: only when something did change).
  if (childEdits_ != editsBefore) {
    tree.assign(1, &go);
    for (size_t i = 0; i < tree.size(); ++i)
      for (Transform* c : tree[i]->transform_.children_) tree.push_back(&c->gameObject());
  }
  DetachFromParentOrScene(go);
  for (size_t t = 0; t < tree.size(); ++t) {
    GameObject* g = tree[t];
    for (auto& c : g->components_) {
      c->live_ = false;
      routines_.StopAll(*c);
      handles_.Unregister(*c);
      if (tearingDown_) continue;  // no frame walks these lists again
      fixedList_.Remove(c.get());
      updateList_.Remove(c.get());
      lateList_.Remove(c.get());
      pauseList_.Remove(c.get());
      quitList_.Remove(c.get());
      startList_.Remove(c.get());
    }
    // Going with the world, the object stays listed (inactive, so no search finds it) until the
    // end, when every object goes in one pass in store order.
    if (!tearingDown_) SetTag(*g, 0);
    handles_.Unregister(g->transform_);
    handles_.Unregister(*g);
  }
  if (tearingDown_) return;
  for (GameObject* g : tree) {
    const size_t idx = g->storeIndex_;
    assert(objects_[idx] == g);
    if (idx + 1 != objects_.size()) {
      std::swap(objects_[idx], objects_.back());
      objects_[idx]->storeIndex_ = static_cast<uint32_t>(idx);
    }
    objects_.pop_back();
    FreeObject(*g);
  }
}

void World::FreeObject(GameObject& go) {
  go.~GameObject();
  objectSlots_.Free(&go);
}

void World::DestroyAll() {
  destroyObjects_.clear();
  destroyComponents_.clear();
  // The scenes' objects hear their notices as ever, but nothing is unlisted or freed one by one:
  // every object, destroyed or left over, goes below.
  tearingDown_ = true;
  scenes_.TearDown();
  // Anything left (objects whose scene went away) goes without notices. Back to front, as the
  // leftovers always went; the store order is roughly creation order, so this walks memory in turn.
  for (size_t i = objects_.size(); i-- > 0;) {
    GameObject& g = *objects_[i];
    g.transform_.children_.clear();
    g.transform_.parent_ = nullptr;
    g.scene_ = nullptr;
    for (auto& c : g.components_) routines_.StopAll(*c);
    g.~GameObject();
  }
  objects_.clear();
  objectSlots_.Clear();
  tearingDown_ = false;
}

// ---------------------------------------------------------------- systems and frames

void World::AddSystem(std::type_index type, std::unique_ptr<WorldSystem> s) {
  WorldSystem* raw = s.get();
  auto at = std::upper_bound(systems_.begin(), systems_.end(), raw->order(),
                             [](int o, const std::unique_ptr<WorldSystem>& x) { return o < x->order(); });
  systems_.insert(at, std::move(s));
  systemByType_[type] = raw;
}

void World::HandleEvent(const PlatformEvent& e) {
  using K = PlatformEvent::Kind;
  if (e.kind == K::FocusLost || e.kind == K::FocusGained) {
    const bool paused = e.kind == K::FocusLost;
    if (paused != paused_) {
      paused_ = paused;
      pauseList_.Tidy();
      for (size_t i = 0; i < pauseList_.size(); ++i)
        if (Component* c = pauseList_[i]) c->OnApplicationPause(paused);
    }
  } else if (e.kind == K::Quit && !quitRequested_) {
    quitRequested_ = true;
    quitList_.Tidy();
    for (size_t i = 0; i < quitList_.size(); ++i)
      if (Component* c = quitList_[i]) c->OnApplicationQuit();
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnPlatformEvent(e);
}

void World::RunPendingStarts() {
  startList_.Tidy();
  for (size_t i = 0; i < startList_.size(); ++i) {
    Component* c = startList_[i];
    if (!c) continue;
    startList_.Remove(c);
    c->started_ = true;
    if (c->notices_ & kNoticeStart) c->Start();
  }
  startList_.Tidy();
}

void World::Walk(NoticeList& list, int stamp, void (Component::*notice)()) {
  double ignored = 0;
  WalkList<false>(list, stamp, notice, ignored);
}

void World::WalkTimed(NoticeList& list, int stamp, void (Component::*notice)(), double& apart) {
  WalkList<true>(list, stamp, notice, apart);
}

namespace {
constexpr size_t kAskAhead = 4, kAskAheadBelow = 1024;
// Lines asked for from a component's start: its flags and stamps, and past them what a large
// behaviour reads in every notice (for a smaller component, its neighbours are asked for as well).
constexpr size_t kAskLines = 4;
}  // namespace

// One walk for measured and ordinary frames alike, so the stage figures time the code that runs.
template <bool kTimed>
void World::WalkList(NoticeList& list, int stamp, void (Component::*notice)(), double& apart) {
  list.Tidy();
  const uint32_t walk = ++walkCount_;
  // Components shown during the walk are visited too (they join at the back); the stamp keeps one
  // that was hidden and shown again from hearing the notice twice. A short walk asks a few components
  // ahead for their first lines, so that the waits on one overlap the notices before it: measured
  // faster at 150 to 700 components. A long one reads nothing ahead: measured, it slowed the frame
  // walks of a big world (the notices' own loads lose to it), and it did no better at 2000 or 5000.
  const bool small = list.size() < kAskAheadBelow;
  for (size_t i = 0; i < list.size(); ++i) {
    if (small && i + kAskAhead < list.size())
      if (const Component* next = list[i + kAskAhead]) {
        const char* at = reinterpret_cast<const char*>(next);
        for (size_t line = 0; line < kAskLines; ++line) __builtin_prefetch(at + 64 * line);
      }
    Component* c = list[i];
    if (c && c->started_ && c->walked_[stamp] != walk) {
      c->walked_[stamp] = walk;
      if (kTimed && c->timedApart()) {
        const auto t0 = std::chrono::steady_clock::now();
        (c->*notice)();
        apart += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      } else {
        (c->*notice)();
      }
    }
  }
}

namespace {
// Adds the time since `from` to `into` and restarts the clock, when measuring.
struct Lap {
  explicit Lap(StageTimes* t) : times(t) {
    if (times) from = std::chrono::steady_clock::now();  // ordinary frames read no clock
  }
  StageTimes* times;
  std::chrono::steady_clock::time_point from;
  void To(double StageTimes::*into) {
    if (!times) return;
    const auto now = std::chrono::steady_clock::now();
    times->*into += std::chrono::duration<double>(now - from).count();
    from = now;
  }
};
}  // namespace

void World::Frame(float dt) {
  assert(!inFrame_ && "Frame() called from inside a frame");
  if (inFrame_) return;
  inFrame_ = true;
  GameClock& k = clock_;
  ++k.frameCount_;
  const float unscaled = dt > 0 ? dt : 0.0f;
  k.unscaledDeltaTime_ = unscaled;
  k.unscaledTime_ += unscaled;
  const float scaled = std::min(unscaled, k.maximumDeltaTime_) * k.timeScale_;
  k.deltaTime_ = scaled;
  k.time_ += scaled;
  StageTimes* const timed = stageTimes_;
  Lap lap(timed);
  if (timed) ++timed->frames;
  double ignored = 0;

  // 1. platform events (posted while handling wait for the next frame)
  if (!events_.empty()) {
    std::vector<PlatformEvent> events;
    events.swap(events_);
    for (const PlatformEvent& e : events) HandleEvent(e);
  }

  // 2. fixed steps
  k.accumulator_ += scaled;
  const double step = k.fixedDeltaTime_;
  while (k.accumulator_ + 1e-9 >= step) {
    k.accumulator_ -= step;
    k.fixedTime_ += step;
    k.inFixedStep_ = true;
    RunPendingStarts();
    lap.To(&StageTimes::rest);
    if (timed)
      WalkTimed(fixedList_, 0, &Component::FixedUpdate, ignored);
    else
      Walk(fixedList_, 0, &Component::FixedUpdate);
    lap.To(&StageTimes::fixedUpdate);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PhysicsStep(k.fixedDeltaTime_);
    lap.To(&StageTimes::physics);
    k.inFixedStep_ = false;
  }
  if (k.accumulator_ < 0) k.accumulator_ = 0;

  // 3. start, then frame notices
  RunPendingStarts();
  lap.To(&StageTimes::rest);
  if (timed)
    WalkTimed(updateList_, 1, &Component::Update, timed->apart);
  else
    Walk(updateList_, 1, &Component::Update);
  lap.To(&StageTimes::update);

  // 4. routines
  routines_.RunFrameWaits();
  lap.To(&StageTimes::rest);

  // 5. animators and tweens
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Animate(scaled);
  lap.To(&StageTimes::animate);

  // 6. after-update notices
  Walk(lateList_, 2, &Component::LateUpdate);
  lap.To(&StageTimes::late);

  // 7. render
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
  lap.To(&StageTimes::render);

  // 8. end of frame
  routines_.RunEndOfFrame();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndOfFrame();
  inFrame_ = false;  // structure may change from here on
  scenes_.ProcessPendingLoads();
  FlushDestroyed();
  fixedList_.Tidy();
  updateList_.Tidy();
  lateList_.Tidy();
  lap.To(&StageTimes::rest);
}

}  // namespace engine
