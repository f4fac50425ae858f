/*
 * Turns JSON text into shared, read-only clips, avatars and animator controllers, and finds them
 * again by name. LoadFile, LoadText and LoadDirectory gather named texts for Load, which parses
 * them, reads clips and avatars in a first pass and controllers in a second, then moves the
 * results into the library's maps. The free functions read flat data, while ControllerReader
 * collects names before it resolves the links between them. Errors inside an entry travel through
 * one shared JsonReader: the reading function returns null or false, and Load puts the stored
 * message into its Result.
 */
#include "engine/animation/AnimationLibrary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/animation/Animator.h"
#include "engine/animation/RandomIntegerBehaviour.h"
#include "engine/core/JsonReader.h"

namespace engine {

using nlohmann::json;

namespace {

// Adds the quotes but escapes nothing, so the result suits error text and not JSON output.
std::string Quote(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q.push_back('"');
  q.append(s);
  q.push_back('"');
  return q;
}

using Reader = JsonReader;

// Builds the path of an element that has no name or whose name is not read yet:
// Index("clips[\"Run\"]", "curves", 2) gives clips["Run"].curves[2].
std::string Index(const std::string& path, const char* what, size_t i) {
  return path + "." + what + "[" + std::to_string(i) + "]";
}
// Builds the path of a named element. An empty parent path drops the dot, so Named("", "clips",
// "Run") gives clips["Run"] and not .clips["Run"].
std::string Named(const std::string& path, const char* what, const std::string& name) {
  return path + (path.empty() ? "" : ".") + what + "[" + Quote(name) + "]";
}

// Builds one clip, or returns null with the reason left in the reader. `at` is the position in the
// array and serves for errors only until the name is known; from then on paths use the name.
std::shared_ptr<AnimationClip> ReadClip(const json& j, const std::string& at, Reader& r) {
  if (!r.Object(j, at)) return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  if (!r.String(j, "name", at, clip->name, true)) return nullptr;
  const std::string path = Named("", "clips", clip->name);
  if (!r.Keys(j, {"name", "length", "loop", "curves", "events"}, path)) return nullptr;
  if (!r.Number(j, "length", path, clip->length, true) || !r.Bool(j, "loop", path, clip->loop))
    return nullptr;
  // Fail records the message and the comma operator then yields the null result. Writing the test
  // as a negated "above 0" also turns away NaN, which would pass a plain "<= 0" check.
  if (!(clip->length > 0)) return r.Fail(path + ".length", "must be above 0"), nullptr;
  if (const json* curves = r.Array(j, "curves", path)) {
    for (size_t i = 0; i < curves->size(); ++i) {
      const json& c = (*curves)[i];
      const std::string cp = Index(path, "curves", i);
      if (!r.Object(c, cp) || !r.Keys(c, {"bone", "property", "keys"}, cp)) return nullptr;
      BoneCurve curve;
      std::string prop;
      if (!r.String(c, "bone", cp, curve.bone, true, true) || !r.String(c, "property", cp, prop, true))
        return nullptr;
      if (prop == "rotation")
        curve.property = CurveProperty::Rotation;
      else if (prop == "position")
        curve.property = CurveProperty::Position;
      else if (prop == "scale")
        curve.property = CurveProperty::Scale;
      else
        return r.Fail(cp + ".property", "expected rotation, position or scale, not " + Quote(prop)), nullptr;
      // A bone may have one curve per property, so rotation and position on the same bone are fine
      // but two rotations are not. Bones are compared by their authored text.
      for (const BoneCurve& other : clip->curves)
        if (other.bone == curve.bone && other.property == curve.property)
          return r.Fail(cp, "a second " + prop + " curve for bone " + Quote(curve.bone)), nullptr;
      const json* keys = r.Array(c, "keys", cp);
      if (!keys || keys->empty()) return r.Fail(cp + ".keys", "needs at least one key"), nullptr;
      for (size_t k = 0; k < keys->size(); ++k) {
        const json& kj = (*keys)[k];
        const std::string kp = Index(cp, "keys", k);
        CurveKey key;
        if (!r.Object(kj, kp) || !r.Keys(kj, {"time", "value", "smooth"}, kp) ||
            !r.Number(kj, "time", kp, key.time, true) || !r.Vector(kj, "value", kp, key.value) ||
            !r.Bool(kj, "smooth", kp, key.smooth))
          return nullptr;
        // Both ends count as inside: in a clip of length 2, keys at 0 and at 2 are accepted and
        // one at 2.1 is refused.
        if (key.time < 0 || key.time > clip->length) return r.Fail(kp + ".time", "outside the clip"), nullptr;
        // Equal times are refused too, so each key but the last has a positive span to the next
        // one. Finish divides by that span, and Evaluate walks the keys on the assumption that
        // they ascend.
        if (!curve.keys.empty() && key.time <= curve.keys.back().time)
          return r.Fail(kp + ".time", "keys must be in ascending time"), nullptr;
        curve.keys.push_back(key);
      }
      clip->curves.push_back(std::move(curve));
    }
  }
  // A null array skips the block above whether the field is simply absent or has the wrong form.
  // Only the reader's failed flag tells the two apart, so it has to be asked before going on.
  if (r.failed()) return nullptr;
  if (const json* events = r.Array(j, "events", path)) {
    for (size_t i = 0; i < events->size(); ++i) {
      const json& e = (*events)[i];
      const std::string ep = Index(path, "events", i);
      ClipEvent ev;
      if (!r.Object(e, ep) || !r.Keys(e, {"time", "name", "int", "float"}, ep) ||
          !r.Number(e, "time", ep, ev.time, true) || !r.String(e, "name", ep, ev.name, true) ||
          !r.Integer(e, "int", ep, ev.intParameter, false) ||
          !r.Number(e, "float", ep, ev.floatParameter, false))
        return nullptr;
      // Events need only lie within the clip. Unlike keys they may come in any order or share a
      // time, because Finish sorts them.
      if (ev.time < 0 || ev.time > clip->length) return r.Fail(ep + ".time", "outside the clip"), nullptr;
      clip->events.push_back(std::move(ev));
    }
  }
  if (r.failed()) return nullptr;
  // Has to come last, when all keys and events are in place: tangents depend on the neighbouring
  // keys, and event hashes on the final names. After this the clip is handed out as const.
  clip->Finish();
  return clip;
}

// Reads one avatar as a map from bone name to path. The "bones" object is required, though it may
// be empty, and each value in it must be a string; the paths are stored as written, with no check
// against a scene.
std::shared_ptr<Avatar> ReadAvatar(const json& j, const std::string& at, Reader& r) {
  if (!r.Object(j, at)) return nullptr;
  auto a = std::make_shared<Avatar>();
  if (!r.String(j, "name", at, a->name, true)) return nullptr;
  const std::string path = Named("", "avatars", a->name);
  if (!r.Keys(j, {"name", "bones"}, path)) return nullptr;
  auto it = j.find("bones");
  if (it == j.end() || !it->is_object()) return r.Fail(path + ".bones", "expected an object"), nullptr;
  for (auto b = it->begin(); b != it->end(); ++b) {
    if (!b->is_string()) return r.Fail(path + ".bones." + b.key(), "expected a path"), nullptr;
    a->bones[b.key()] = b->get<std::string>();
  }
  return a;
}

// Builds one controller from its JSON object. Parameters come first, then the names of all states
// and machines, then the links that refer to them. The pending list and the raw controller pointer
// are never reset, so an instance serves a single Read; Load makes a new one for each controller.
class ControllerReader {
 public:
  ControllerReader(Reader& r,
                   const std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& clips,
                   const std::map<std::string, AnimationLibrary::BehaviourFactory, std::less<>>& factories)
      : r_(r), clips_(clips), factories_(factories) {}

  // Returns the finished controller, or null with the error in the reader. On failure the
  // half-built controller is dropped whole, which is why the helpers can append to it without
  // undoing anything.
  std::shared_ptr<AnimatorController> Read(const json& j, const std::string& at) {
    if (!r_.Object(j, at)) return nullptr;
    auto c = std::make_shared<AnimatorController>();
    c_ = c.get();
    if (!r_.String(j, "name", at, c->name, true)) return nullptr;
    const std::string path = Named("", "controllers", c->name);
    if (!r_.Keys(j, {"name", "parameters", "default", "states", "machines", "transitions"}, path))
      return nullptr;
    // Parameters must be known before conditions and behaviours are read, since both look them up
    // in the controller.
    if (!ReadParameters(j, path)) return nullptr;
    // Names first, so transitions and defaults may point anywhere in the tree.
    if (!CollectMachine(j, path, -1)) return nullptr;
    // Checked after the whole tree is collected, so a root without states of its own is fine as
    // long as a nested machine has one.
    if (c->states.empty()) return r_.Fail(path + ".states", "a controller needs at least one state"), nullptr;
    std::string def;
    if (!r_.String(j, "default", path, def, true) || !Target(def, -1, path + ".default", c->defaultTarget))
      return nullptr;
    // Machines are visited in the order they were collected, parents before children. Every name
    // in the tree is known by now, so a default or entry can refer to something authored further
    // down.
    for (const Pending& m : machines_)
      if (!ReadMachineLinks(*m.def, m.path, m.index)) return nullptr;
    if (const json* ts = r_.Array(j, "transitions", path))
      for (size_t i = 0; i < ts->size(); ++i)
        if (!ReadTransition((*ts)[i], Index(path, "transitions", i))) return nullptr;
    if (r_.failed()) return nullptr;
    // Runs only once parameters, states, machines and transitions are complete, and before the
    // controller is shared as const.
    c->Finish();
    return c;
  }

 private:
  // A nested machine whose default, entries and behaviours are still to be read. `def` points into
  // the parsed document, which Load keeps alive through the whole read. The machine is held by
  // index because c_->machines may reallocate as it grows.
  struct Pending {
    const json* def;
    std::string path;
    int index;
  };

  // Reads the parameter list, which may be absent. Defaults of all four types end up in one float:
  // true becomes 1, false 0, and an int is converted.
  bool ReadParameters(const json& j, const std::string& path) {
    const json* ps = r_.Array(j, "parameters", path);
    if (!ps) return !r_.failed();
    for (size_t i = 0; i < ps->size(); ++i) {
      const json& p = (*ps)[i];
      std::string pp = Index(path, "parameters", i);
      AnimatorParameter par;
      std::string type;
      if (!r_.Object(p, pp) || !r_.Keys(p, {"name", "type", "default"}, pp) ||
          !r_.String(p, "name", pp, par.name, true) || !r_.String(p, "type", pp, type, true))
        return false;
      // From here errors name the parameter instead of its position.
      pp = Named(path, "parameters", par.name);
      par.hash = Animator::StringToHash(par.name);
      // The name is compared first, so a repeated name is reported as such and the collision
      // message is left for two different names with one hash. Lookups go by hash alone, so a
      // collision would make one of the two unreachable.
      for (const AnimatorParameter& o : c_->parameters) {
        if (o.name == par.name) return r_.Fail(pp, "defined twice");
        if (o.hash == par.hash)
          return r_.Fail(pp, "its hash collides with " + Quote(o.name) + "; rename one");
      }
      auto d = p.find("default");
      if (type == "bool" || type == "trigger") {
        par.type = type == "bool" ? ParameterType::Bool : ParameterType::Trigger;
        if (d != p.end()) {
          if (!d->is_boolean()) return r_.Fail(pp + ".default", "expected true or false");
          par.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
        }
      } else if (type == "int") {
        par.type = ParameterType::Int;
        // Starts at 0, the default of an int parameter that gives none.
        int v = 0;
        if (!r_.Integer(p, "default", pp, v, false)) return false;
        par.defaultValue = static_cast<float>(v);
      } else if (type == "float") {
        par.type = ParameterType::Float;
        if (!r_.Number(p, "default", pp, par.defaultValue, false)) return false;
      } else {
        return r_.Fail(pp + ".type", "expected bool, int, float or trigger, not " + Quote(type));
      }
      c_->parameters.push_back(par);
    }
    return true;
  }

  // States and machines of a controller share one set of names, across all nesting levels, because
  // Target finds either kind by name alone. "any" is kept out because ReadTransition gives it its
  // own meaning as a source. Each new name is tested against those collected so far, which covers
  // every pair once the tree is done.
  bool NameFree(const std::string& name, const std::string& path) {
    if (name == "any") return r_.Fail(path + ".name", "\"any\" is reserved for any-state transitions");
    for (const AnimatorState& s : c_->states)
      if (s.name == name) return r_.Fail(path + ".name", "a state named " + Quote(name) + " exists already");
    for (const AnimatorStateMachine& m : c_->machines)
      if (m.name == name)
        return r_.Fail(path + ".name", "a machine named " + Quote(name) + " exists already");
    return true;
  }

  // States and nested machines of one machine (-1: the controller's root).
  bool CollectMachine(const json& j, const std::string& path, int machine) {
    // The states of a machine are appended before its nested machines are entered. With Idle and
    // Run at the root and Slash in a nested machine, the state indices are 0, 1 and 2.
    if (const json* ss = r_.Array(j, "states", path)) {
      for (size_t i = 0; i < ss->size(); ++i) {
        const json& s = (*ss)[i];
        std::string sp = Index(path, "states", i);
        AnimatorState st;
        std::string clip;
        if (!r_.Object(s, sp) || !r_.Keys(s, {"name", "clip", "speed"}, sp) ||
            !r_.String(s, "name", sp, st.name, true) || !NameFree(st.name, sp))
          return false;
        sp = Named(path, "states", st.name);
        if (!r_.String(s, "clip", sp, clip, false) || !r_.Number(s, "speed", sp, st.speed, false))
          return false;
        if (st.speed < 0) return r_.Fail(sp + ".speed", "must not be negative");
        // A state may go without a clip, and its pointer then stays as it was constructed. A clip
        // that is named must exist, either in the library already or among those read earlier in
        // this load.
        if (!clip.empty()) {
          auto it = clips_.find(clip);
          if (it == clips_.end()) return r_.Fail(sp + ".clip", "no clip " + Quote(clip));
          st.clip = it->second;
        }
        st.hash = Animator::StringToHash(st.name);
        // NameFree has already ruled out equal names, so an equal hash here means two different
        // names.
        for (const AnimatorState& o : c_->states)
          if (o.hash == st.hash)
            return r_.Fail(sp, "its hash collides with " + Quote(o.name) + "; rename one");
        st.machine = machine;
        c_->states.push_back(std::move(st));
      }
    }
    if (const json* ms = r_.Array(j, "machines", path)) {
      for (size_t i = 0; i < ms->size(); ++i) {
        const json& m = (*ms)[i];
        std::string mp = Index(path, "machines", i);
        AnimatorStateMachine sm;
        if (!r_.Object(m, mp) ||
            !r_.Keys(m, {"name", "default", "entries", "behaviours", "states", "machines"}, mp) ||
            !r_.String(m, "name", mp, sm.name, true) || !NameFree(sm.name, mp))
          return false;
        mp = Named(path, "machines", sm.name);
        sm.parent = machine;
        // The index is taken before the push, so it is the slot the machine lands in. The
        // recursion below may add more machines and move the vector's storage, so the index is
        // passed on and not a reference.
        const int index = static_cast<int>(c_->machines.size());
        c_->machines.push_back(std::move(sm));
        // `m` refers into the JSON document and not into the vector, so its address stays good
        // while the vectors grow.
        machines_.push_back({&m, mp, index});
        if (!CollectMachine(m, mp, index)) return false;
      }
    }
    return !r_.failed();
  }

  // Climbs the parent links from `machine` and reports whether it meets `ancestor`; a machine
  // counts as inside itself. With machine 0 at the root and 1 nested in it, Inside(1, 0) goes 1, 0
  // and is true, while Inside(0, 1) goes 0, -1 and is false. A negative ancestor stands for the
  // root, which holds everything.
  static bool Inside(int machine, int ancestor, const AnimatorController& c) {
    for (int m = machine; m >= 0; m = c.machines[m].parent)
      if (m == ancestor) return true;
    return ancestor < 0;
  }

  // A state or machine by name. With `within` >= 0 it must lie inside that machine (not be it).
  bool Target(const std::string& name, int within, const std::string& path, TransitionTarget& out) {
    for (size_t i = 0; i < c_->states.size(); ++i)
      if (c_->states[i].name == name) {
        // A state is tested by the machine that holds it, so one sitting directly in `within`
        // passes.
        if (within >= 0 && !Inside(c_->states[i].machine, within, *c_))
          return r_.Fail(path, Quote(name) + " is not inside machine " + Quote(c_->machines[within].name));
        out = {TransitionTarget::Kind::State, static_cast<int>(i)};
        return true;
      }
    for (size_t i = 0; i < c_->machines.size(); ++i)
      if (c_->machines[i].name == name) {
        // The climb starts at the parent, so a machine is not inside itself. A default or entry
        // therefore leads strictly downward, and following such links from machine to machine
        // cannot run in a circle.
        if (within >= 0 && !Inside(c_->machines[i].parent, within, *c_))
          return r_.Fail(path, Quote(name) + " is not inside machine " + Quote(c_->machines[within].name));
        out = {TransitionTarget::Kind::Machine, static_cast<int>(i)};
        return true;
      }
    return r_.Fail(path, "no state or machine " + Quote(name));
  }

  // Appends the conditions of one transition or entry to `out`. A missing list is valid and adds
  // nothing. Each condition stores the parameter's index, so the order of c_->parameters must not
  // change afterwards.
  bool ReadConditions(const json& t, const std::string& path, std::vector<TransitionCondition>& out) {
    const json* cs = r_.Array(t, "conditions", path);
    if (!cs) return !r_.failed();
    for (size_t i = 0; i < cs->size(); ++i) {
      const json& k = (*cs)[i];
      const std::string kp = Index(path, "conditions", i);
      std::string param, mode;
      if (!r_.Object(k, kp) || !r_.Keys(k, {"parameter", "mode", "value"}, kp) ||
          !r_.String(k, "parameter", kp, param, true) || !r_.String(k, "mode", kp, mode, true))
        return false;
      const int p = c_->ParameterIndex(Animator::StringToHash(param));
      // The lookup goes by hash, so an undefined name could land on a defined parameter with the
      // same hash. Comparing the names catches that.
      if (p < 0 || c_->parameters[p].name != param)
        return r_.Fail(kp + ".parameter", "no parameter " + Quote(param));
      const ParameterType type = c_->parameters[p].type;
      TransitionCondition cond;
      cond.parameter = p;
      static const std::pair<const char*, ConditionMode> kModes[] = {
          {"if", ConditionMode::If},           {"ifNot", ConditionMode::IfNot},
          {"greater", ConditionMode::Greater}, {"less", ConditionMode::Less},
          {"equals", ConditionMode::Equals},   {"notEqual", ConditionMode::NotEqual}};
      bool known = false;
      for (const auto& [n, m] : kModes)
        if (mode == n) cond.mode = m, known = true;
      if (!known) return r_.Fail(kp + ".mode", "expected if, ifNot, greater, less, equals or notEqual");
      // If and IfNot test a flag and take no value; the other four modes compare against a
      // threshold.
      const bool flag = cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot;
      bool fits;
      // Bool takes if and ifNot, and a trigger takes only if. Int takes the four comparisons, and
      // float only greater and less, so exact equality on a float cannot be authored.
      switch (type) {
        case ParameterType::Bool:
          fits = flag;
          break;
        case ParameterType::Trigger:
          fits = cond.mode == ConditionMode::If;
          break;
        case ParameterType::Int:
          fits = !flag;
          break;
        default:
          fits = cond.mode == ConditionMode::Greater || cond.mode == ConditionMode::Less;
          break;
      }
      if (!fits) return r_.Fail(kp + ".mode", Quote(mode) + " does not apply to parameter " + Quote(param));
      if (!flag) {
        // For an int parameter the threshold is read as an integer and then kept as a float, the
        // same form its default value takes.
        if (type == ParameterType::Int) {
          int v = 0;
          if (!r_.Integer(k, "value", kp, v, true)) return false;
          cond.threshold = static_cast<float>(v);
        } else if (!r_.Number(k, "value", kp, cond.threshold, true)) {
          return false;
        }
      }
      out.push_back(cond);
    }
    return true;
  }

  // Fills in what CollectMachine left out for one nested machine: its default, entries and
  // behaviours. The default is required, and it and each entry's target must lie inside this
  // machine. Entries and behaviours keep their authored order.
  bool ReadMachineLinks(const json& m, const std::string& path, int index) {
    std::string def;
    TransitionTarget target;
    if (!r_.String(m, "default", path, def, true) || !Target(def, index, path + ".default", target))
      return false;
    c_->machines[index].defaultTarget = target;
    if (const json* es = r_.Array(m, "entries", path)) {
      for (size_t i = 0; i < es->size(); ++i) {
        const json& e = (*es)[i];
        const std::string ep = Index(path, "entries", i);
        AnimatorTransition t;
        std::string to;
        if (!r_.Object(e, ep) || !r_.Keys(e, {"to", "conditions"}, ep) || !r_.String(e, "to", ep, to, true) ||
            !Target(to, index, ep + ".to", t.to) || !ReadConditions(e, ep, t.conditions))
          return false;
        c_->machines[index].entries.push_back(std::move(t));
      }
    }
    if (const json* bs = r_.Array(m, "behaviours", path)) {
      for (size_t i = 0; i < bs->size(); ++i) {
        const json& b = (*bs)[i];
        const std::string bp = Index(path, "behaviours", i);
        std::string type;
        // No list of allowed fields is checked here, because the fields depend on the behaviour
        // type. The factory has to refuse unknown ones itself, and must expect "type" among the
        // keys.
        if (!r_.Object(b, bp) || !r_.String(b, "type", bp, type, true)) return false;
        auto f = factories_.find(type);
        if (f == factories_.end()) return r_.Fail(bp + ".type", "no behaviour " + Quote(type));
        std::string err;
        // The factory sees a controller under construction. Its parameters, states and machine
        // names are complete, but its transitions are not read yet and Finish has not run, so a
        // factory can rely on the first group only.
        auto made = f->second(b, *c_, err);
        if (!made) return r_.Fail(bp, err.empty() ? "rejected" : err);
        c_->machines[index].behaviours.push_back(std::move(made));
      }
    }
    return !r_.failed();
  }

  // Reads one transition and appends it only after each check has passed. The target may be a
  // state or a machine anywhere in the tree; the source must be a state or "any".
  bool ReadTransition(const json& t, const std::string& path) {
    AnimatorTransition tr;
    std::string from, to;
    if (!r_.Object(t, path) ||
        !r_.Keys(t, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"}, path) ||
        !r_.String(t, "from", path, from, true) || !r_.String(t, "to", path, to, true) ||
        !Target(to, -1, path + ".to", tr.to) || !ReadConditions(t, path, tr.conditions) ||
        !r_.Bool(t, "canTransitionToSelf", path, tr.canTransitionToSelf))
      return false;
    if (from == "any") {
      // -1 marks an any-state transition; other values are indices into the controller's states.
      tr.from = -1;
    } else {
      TransitionTarget f;
      if (!Target(from, -1, path + ".from", f)) return false;
      if (f.kind != TransitionTarget::Kind::State)
        return r_.Fail(path + ".from", "must name a state or \"any\"");
      tr.from = f.index;
    }
    // Presence is stored apart from the value, so an authored exitTime of 0 differs from none at
    // all. There is no upper limit: 1.5 is accepted.
    if (t.contains("exitTime")) {
      tr.hasExitTime = true;
      if (!r_.Number(t, "exitTime", path, tr.exitTime, true)) return false;
      if (tr.exitTime < 0) return r_.Fail(path + ".exitTime", "must not be negative");
    }
    c_->transitions.push_back(std::move(tr));
    return true;
  }

  Reader& r_;
  const std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>& clips_;
  const std::map<std::string, AnimationLibrary::BehaviourFactory, std::less<>>& factories_;
  AnimatorController* c_ = nullptr;
  std::vector<Pending> machines_;
};

}  // namespace

AnimationLibrary::AnimationLibrary() {
  // Goes through the same registration as other behaviours, so the type can be replaced by
  // registering the name again.
  RegisterBehaviour("RandomInteger",
                    [](const json& def, const AnimatorController& c,
                       std::string& error) -> std::shared_ptr<const StateMachineBehaviour> {
                      for (auto it = def.begin(); it != def.end(); ++it)
                        if (it.key() != "type" && it.key() != "parameter" && it.key() != "range") {
                          error = it.key() + ": unknown field";
                          return nullptr;
                        }
                      auto p = def.find("parameter");
                      if (p == def.end() || !p->is_string()) {
                        error = "parameter: expected the name of an int parameter";
                        return nullptr;
                      }
                      const int hash = Animator::StringToHash(p->get<std::string>());
                      const int index = c.ParameterIndex(hash);
                      // The index is tested first, since -1 must not be used to subscript the
                      // parameters.
                      if (index < 0 || c.parameters[index].type != ParameterType::Int) {
                        error = "parameter: no int parameter " + Quote(p->get<std::string>());
                        return nullptr;
                      }
                      auto r = def.find("range");
                      // The order matters: get would throw on a missing number or a string, so the
                      // kind is tested before the value. Values from 1 to 1000000 pass, which also
                      // guarantees that the cast to int below keeps the number.
                      if (r == def.end() || !r->is_number_integer() || r->get<int64_t>() < 1 ||
                          r->get<int64_t>() > 1000000) {
                        error = "range: expected a whole number of at least 1";
                        return nullptr;
                      }
                      return std::make_shared<RandomIntegerBehaviour>(hash,
                                                                      static_cast<int>(r->get<int64_t>()));
                    });
}

AnimationLibrary::~AnimationLibrary() = default;

// A second registration under the same type replaces the first. It affects later loads only, since
// controllers already loaded hold the behaviours made for them.
void AnimationLibrary::RegisterBehaviour(std::string type, BehaviourFactory factory) {
  factories_[std::move(type)] = std::move(factory);
}

AnimationLibrary::Result AnimationLibrary::LoadFile(const std::string& path) {
  // Binary mode hands the bytes over untranslated, so positions in a parse error match the file on
  // disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {false, path + ": cannot open the file"};
  std::ostringstream ss;
  ss << in.rdbuf();
  return Load({{path, ss.str()}});
}

AnimationLibrary::Result AnimationLibrary::LoadText(std::string_view text, const std::string& source) {
  return Load({{source, std::string(text)}});
}

AnimationLibrary::Result AnimationLibrary::LoadDirectory(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> files;
  // If the folder cannot be opened, the error code is set and the iterator equals the end, so the
  // loop body does not run and the check below reports it. Subfolders are not entered.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
  if (ec) return {false, dir + ": cannot read the folder (" + ec.message() + ")"};
  // Directory order is unspecified, so sorting makes the load, and the first error it reports,
  // repeatable. The order is by character: walk10.json comes before walk2.json.
  std::sort(files.begin(), files.end());
  std::vector<Source> sources;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) return {false, f + ": cannot open the file"};
    std::ostringstream ss;
    ss << in.rdbuf();
    sources.push_back({f, ss.str()});
  }
  return Load(sources);
}

// Reads all sources as one unit. Texts are parsed up front, and docs[d] belongs to sources[d]
// throughout, which is how errors find their file name. An empty list succeeds and changes
// nothing.
AnimationLibrary::Result AnimationLibrary::Load(const std::vector<Source>& sources) {
  std::vector<json> docs;
  for (const Source& s : sources) {
    json doc;
    // The parser reports where the text breaks only through its exception; it stops here.
    try {
      doc = json::parse(s.text);
    } catch (const json::parse_error& e) {
      return {false, s.name + ": not valid JSON (" + e.what() + ")"};
    }
    if (!doc.is_object()) return {false, s.name + ": expected an object with clips, avatars or controllers"};
    docs.push_back(std::move(doc));
  }
  // Everything goes into copies first, so a failed load leaves the library as it was.
  auto clips = clips_;
  auto avatars = avatars_;
  // Copying the maps copies shared pointers, not the clips or controllers behind them.
  auto controllers = controllers_;
  Reader r("");
  for (size_t d = 0; d < docs.size(); ++d) {
    r.SetFile(sources[d].name);
    if (!r.Keys(docs[d], {"clips", "avatars", "controllers"}, "(top)")) return {false, r.error()};
    if (const json* cs = r.Array(docs[d], "clips", "(top)"))
      for (size_t i = 0; i < cs->size(); ++i) {
        auto clip = ReadClip((*cs)[i], "clips[" + std::to_string(i) + "]", r);
        if (!clip) return {false, r.error()};
        // The copy began with the library's contents, so a name from an earlier load counts as a
        // duplicate as well. Loading never replaces an entry.
        if (clips.count(clip->name))
          return {false, sources[d].name + ": clips[" + Quote(clip->name) + "]: defined twice"};
        // The move is only a cast until the assignment runs, so the name is still readable as the
        // key.
        clips[clip->name] = std::move(clip);
      }
    if (const json* as = r.Array(docs[d], "avatars", "(top)"))
      for (size_t i = 0; i < as->size(); ++i) {
        auto a = ReadAvatar((*as)[i], "avatars[" + std::to_string(i) + "]", r);
        if (!a) return {false, r.error()};
        if (avatars.count(a->name))
          return {false, sources[d].name + ": avatars[" + Quote(a->name) + "]: defined twice"};
        avatars[a->name] = std::move(a);
      }
    if (r.failed()) return {false, r.error()};
  }
  // A second loop over the same documents, so a controller in a.json can use a clip defined in
  // z.json.
  for (size_t d = 0; d < docs.size(); ++d) {
    r.SetFile(sources[d].name);
    if (const json* cs = r.Array(docs[d], "controllers", "(top)"))
      for (size_t i = 0; i < cs->size(); ++i) {
        ControllerReader cr(r, clips, factories_);
        auto c = cr.Read((*cs)[i], "controllers[" + std::to_string(i) + "]");
        if (!c) return {false, r.error()};
        if (controllers.count(c->name))
          return {false, sources[d].name + ": controllers[" + Quote(c->name) + "]: defined twice"};
        controllers[c->name] = std::move(c);
      }
    if (r.failed()) return {false, r.error()};
  }
  // Reached only when each source was read without error. Nothing before this point touches the
  // library's own maps.
  clips_ = std::move(clips);
  avatars_ = std::move(avatars);
  controllers_ = std::move(controllers);
  return {};
}

// Returns null for an unknown name. The caller shares ownership, so the clip stays valid even
// after the library is gone. The map's transparent comparison lets a string_view be looked up
// without building a string.
std::shared_ptr<const AnimationClip> AnimationLibrary::clip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

std::shared_ptr<const AnimatorController> AnimationLibrary::controller(std::string_view name) const {
  auto it = controllers_.find(name);
  return it == controllers_.end() ? nullptr : it->second;
}

std::shared_ptr<const Avatar> AnimationLibrary::avatar(std::string_view name) const {
  auto it = avatars_.find(name);
  return it == avatars_.end() ? nullptr : it->second;
}

}  // namespace engine
