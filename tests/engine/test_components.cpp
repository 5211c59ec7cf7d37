/*
 * Turns the steps the engine runs on a component into lines of one shared journal, which tests
 * compare with an expected order. Probe sends its steps through one helper and also counts frames
 * and physics steps, while TargetUser exercises a reference that may be none.
 */
#include "tests/engine/test_components.h"

#include "engine/registry.h"

namespace kale::test {

std::vector<std::string>& Journal() {
  // One list for the whole process, shared by every world, so a test must clear what earlier ones
  // left.
  static std::vector<std::string> journal;
  return journal;
}

namespace {
void Note(const Probe& p, const char* what) {
  Journal().push_back(std::string(what) + " " +
                      (p.label.empty() ? p.gameObject().Path() : p.label));
}
}  // namespace

void Probe::OnCreate() {
  Note(*this, "create");
}
void Probe::OnFirstFrame() {
  Note(*this, "first");
}
void Probe::OnFrame() {
  ++frames;
  Note(*this, "frame");
}
void Probe::OnPhysicsStep() {
  ++physicsSteps;
  Note(*this, "physics");
}
void Probe::OnEnable() {
  Note(*this, "enable");
}
void Probe::OnDisable() {
  Note(*this, "disable");
}
void Probe::OnDestroy() {
  Note(*this, "destroy");
}
void Probe::Poke() {
  Note(*this, "poke");
}

void TargetUser::OnFrame() {
  target->SetName(target->name());  // throws when none
  // Reached only if the line above did not throw.
  ++reached;
}

KALE_COMPONENT(Probe)
    .field("label", &Probe::label)
    .field("frames", &Probe::frames)
    .field("target", &Probe::target)
    .operation("Poke", &Probe::Poke);
KALE_COMPONENT(TargetUser)
    .field("target", &TargetUser::target)
    .field("reached", &TargetUser::reached);

}  // namespace kale::test
