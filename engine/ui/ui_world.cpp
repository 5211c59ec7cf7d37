/*
 * Turns presses into button clicks and flattens the canvases into a draw list. Both halves work
 * from the live hierarchy: HitTest climbs from a button to its root canvas through LocateInto,
 * while Gather descends from the root canvases through GatherTree, so the two must agree on
 * frames, order and which canvases count. Clicks run first, so the gathered list shows what they
 * changed. The button and canvas lists hold raw pointers, and the scratch buffers are members that
 * even const calls overwrite.
 */
#include "engine/ui/ui_world.h"

#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"

namespace kale {

namespace {

// True when `a` is drawn after (so over) `b`.
bool DrawnAfter(const UIPlacement& a, const UIPlacement& b) {
  if (a.canvas != b.canvas) {
    if (a.canvas->sortOrder != b.canvas->sortOrder)
      return a.canvas->sortOrder > b.canvas->sortOrder;
    return a.canvas->gameObject().creationIndex() > b.canvas->gameObject().creationIndex();
  }
  // Child indices compared in order give hierarchy order: {1} sorts before {1, 0}, which sorts
  // before {2}. The arguments are swapped because the question is whether b comes first; equal
  // paths answer false, so HitTest keeps the button it found earlier.
  return std::lexicographical_compare(b.path.begin(), b.path.end(), a.path.begin(), a.path.end());
}

// Any canvas above counts, even a disabled one, so a canvas under a disabled canvas does not
// become a root of its own in Gather.
bool IsNestedCanvas(const Canvas& c) {
  for (const GameObject* o = c.gameObject().node().parent(); o; o = o->node().parent())
    if (o->GetComponent<Canvas>()) return true;
  return false;
}

}  // namespace

std::optional<UIPlacement> UIWorld::Locate(const GameObject& object) const {
  UIPlacement p;
  if (!LocateInto(object, p)) return std::nullopt;
  return p;
}

// Climbs to the top recording the chain, then walks back down to build the frame and path. Both
// failures return before `p` is touched. Only the canvases' enabled state is checked here; whether
// the object itself is active is left to the caller, as HitTest does.
bool UIWorld::LocateInto(const GameObject& object, UIPlacement& p) const {
  std::vector<const GameObject*>& chain = chain_;  // the object, then its ancestors
  chain.clear();
  int root = -1;
  for (const GameObject* o = &object; o; o = o->node().parent()) {
    if (const auto* canvas = o->GetComponent<Canvas>()) {
      if (!canvas->enabled()) return false;
      // Overwritten at each canvas met on the way up, so the outermost one ends as the root.
      root = int(chain.size());
    }
    chain.push_back(o);
  }
  if (root < 0) return false;
  const Input& input = world_.input();
  p.path.clear();
  p.canvas = chain[size_t(root)]->GetComponent<Canvas>();
  p.frame = p.canvas->RootFrame(input.screenWidth(), input.screenHeight());
  // Starts just below the root canvas; for the canvas object itself the loop does not run and the
  // path stays empty.
  for (int i = root - 1; i >= 0; --i) {
    const GameObject& child = *chain[size_t(i)];
    const auto& siblings = chain[size_t(i) + 1]->node().children();
    p.path.push_back(int(std::find(siblings.begin(), siblings.end(), &child) - siblings.begin()));
    p.frame = p.frame.Child(child);
  }
  p.rect = p.frame.Output();
  return true;
}

Button* UIWorld::HitTest(Vec2 point) const {
  Button* best = nullptr;
  for (Button* b : buttons_) {
    if (!b->isActiveAndEnabled()) continue;
    if (!LocateInto(b->gameObject(), candidate_)) continue;
    if (candidate_.canvas->renderMode != CanvasMode::Screen) continue;
    if (!candidate_.rect.Contains(point)) continue;
    if (!best || DrawnAfter(candidate_, best_)) {
      best = b;
      // Swapping keeps both path buffers alive without a copy; the next LocateInto overwrites what
      // lands in candidate_.
      std::swap(best_, candidate_);
    }
  }
  return best;
}

void UIWorld::ClickPresses() {
  const Input& input = world_.input();
  std::vector<Vec2>& presses = presses_;
  presses.clear();
  if (input.GetMouseButtonDown()) presses.push_back(input.mousePosition());
  for (int i = 0; i < input.touchCount(); ++i)
    if (input.GetTouch(i).phase == TouchPhase::Began) presses.push_back(input.GetTouch(i).position);
  // Hit-test every press before any click, so that what a click changes does not move the
  // other presses of the same frame.
  std::vector<Ref<Button>>& hit = hit_;
  hit.clear();
  for (Vec2 p : presses)
    if (Button* b = HitTest(p); b && std::find(hit.begin(), hit.end(), Ref<Button>(b)) == hit.end())
      hit.emplace_back(b);
  // Resolved again just before each click, since an earlier click may have removed a button hit by
  // a later press.
  for (const Ref<Button>& ref : hit)
    if (Button* b = ref.TryGet()) world_.Guard(*b, "click", [&] { b->Click(); });
}

// The element still holds what an earlier gather wrote, so the caller must reset what it does not
// set. The reference holds only until the next call, which may grow the vector.
UIElement& UIWorld::NextElement() {
  // Elements are reused from the last gather, so that their texts keep their buffers.
  if (elementCount_ == drawList_.elements.size()) drawList_.elements.emplace_back();
  return drawList_.elements[elementCount_++];
}

// Emits an object's own elements before its children's, which gives the back-to-front order that
// DrawnAfter mirrors. `alpha` is passed by value, so a group fades its own subtree and not its
// siblings.
void UIWorld::GatherTree(const GameObject& object, const UIFrame& frame, float alpha, int canvas) {
  if (const auto* group = object.GetComponent<CanvasGroup>(); group && group->enabled())
    alpha *= group->alpha;
  ScreenRect rect = frame.Output();
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    const auto* image = detail::As<Image>(c.get());
    const auto* text = image ? nullptr : detail::As<Text>(c.get());
    const auto* field = image || text ? nullptr : detail::As<InputField>(c.get());
    if (!image && !text && !field) continue;
    UIElement& e = NextElement();
    e.canvas = canvas;
    e.rect = rect;
    e.color = Color{};
    e.fillAmount = 1;
    e.fillMethod = FillMethod::Horizontal;
    e.text.clear();
    e.placeholder = false;
    e.fontSize = 0;
    e.alignment = TextAlignment::MiddleCenter;
    // A width of 0 means no outline, so outlineColor may keep an old value for images and input
    // fields.
    e.outlineWidth = 0;
    if (image) {
      e.kind = UIElement::Kind::Image;
      e.color = image->color;
      e.fillAmount = image->fillAmount;
      e.fillMethod = image->fillMethod;
    } else if (text) {
      e.kind = UIElement::Kind::Text;
      e.color = text->color;
      e.text = text->text;
      e.fontSize = float(text->fontSize) * frame.scale.y;
      e.alignment = text->alignment;
      e.outlineWidth = std::max(0.0f, text->outlineWidth) * frame.scale.y;
      // The outline fades with its text, so a popup fading out leaves no dark ring behind.
      e.outlineColor = text->outlineColor;
      // An opaque outline on a text of alpha 0.5 in a group of alpha 0.5 ends at 0.25.
      e.outlineColor.a *= text->color.a * alpha;
    } else {
      e.kind = UIElement::Kind::InputField;
      e.placeholder = field->text.empty();
      e.text = e.placeholder ? field->placeholder : field->text;
      e.fontSize = float(field->fontSize) * frame.scale.y;
      e.alignment = TextAlignment::MiddleLeft;
    }
    e.color.a *= alpha;
  }
  for (const GameObject* child : object.node().children()) {
    if (!child->activeSelf()) continue;
    // Drops the whole subtree, matching LocateInto, which fails below a disabled canvas.
    if (const auto* nested = child->GetComponent<Canvas>(); nested && !nested->enabled()) continue;
    GatherTree(*child, frame.Child(*child), alpha, canvas);
  }
}

void UIWorld::Gather() {
  const Input& input = world_.input();
  drawList_.frame = world_.time().frameCount;
  drawList_.screenWidth = input.screenWidth();
  drawList_.screenHeight = input.screenHeight();
  drawList_.canvases.clear();
  // Only the count goes back to zero; the elements stay for NextElement to reuse, and the resize
  // at the end cuts off those left over.
  elementCount_ = 0;
  roots_.clear();
  for (const Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && !IsNestedCanvas(*c)) roots_.push_back(c);
  // Insertion sort, stable and without a buffer: there are few canvases.
  auto before = [](const Canvas* a, const Canvas* b) {
    // The same two keys as DrawnAfter, in the opposite direction: the canvas drawn last here is
    // the one that wins a press.
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->gameObject().creationIndex() < b->gameObject().creationIndex();
  };
  for (size_t i = 1; i < roots_.size(); ++i)
    for (size_t k = i; k > 0 && before(roots_[k], roots_[k - 1]); --k)
      std::swap(roots_[k], roots_[k - 1]);
  for (const Canvas* c : roots_) {
    UICanvasView view;
    view.screenSpace = c->renderMode == CanvasMode::Screen;
    view.sortOrder = c->sortOrder;
    if (!view.screenSpace)
      view.world = WorldMatrix(c->node()) *
                   Matrix4::TRS(Vec3::Zero(), Quat::Identity(), {c->scale, -c->scale, c->scale});
    // Taken before the push, so it is the index the new view will have.
    int index = int(drawList_.canvases.size());
    drawList_.canvases.push_back(view);
    GatherTree(c->gameObject(), c->RootFrame(input.screenWidth(), input.screenHeight()), 1, index);
  }
  drawList_.elements.resize(elementCount_);
}

void UIWorld::PresentationAdvance(float) {
  ClickPresses();
  if (world_.draws()) Gather();
}

// Drops the pointers into the cleared scene. roots_ and elementCount_ keep old values, but Gather
// resets both before reading them.
void UIWorld::OnSceneCleared() {
  buttons_.clear();
  canvases_.clear();
  drawList_ = UIDrawList{};
}

}  // namespace kale
