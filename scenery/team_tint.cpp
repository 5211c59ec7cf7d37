/*
 * Walks the whole object tree once and recolours the texts it finds; texts added later are not
 * touched.
 */
#include "scenery/team_tint.h"

#include "engine/registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"

namespace kale {

namespace {
// Goes on to the children even when this object has no text.
void Tint(const GameObject& object, Color colour) {
  if (Text* text = object.GetComponent<Text>()) text->color = colour.WithAlpha(text->color.a);
  for (const GameObject* child : object.node().children())
    Tint(*child, colour);
}
}  // namespace

void TeamTint::OnFirstFrame() {
  Tint(gameObject(), source->material.color);
}

KALE_COMPONENT(TeamTint).field("source", &TeamTint::source);

}  // namespace kale
