/*
 * Opens an SDL window with an OpenGL context, holds both until the Window is destroyed, and turns
 * SDL's queued events into calls on Input and a WindowEvents result. Three measures meet here: the
 * mouse and the side panel use window units, fingers come as fractions of the window, and Input is
 * fed drawable pixels, so positions are converted on the way in. Pump also keeps the flags behind
 * paused() and reports a change by comparing its value before and after draining the queue.
 */
#include "engine/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace kale {

// The context goes before its window, and both before SDL itself shuts down. Members still null
// are skipped, which lets Open drop a half-opened Window on failure.
struct Window::Handles {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Handles() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

std::unique_ptr<Window> Window::Open(const WindowConfig& config, std::string& error) {
  // Touches are fed as fingers only: no mouse events made up from them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window);
  w->handles_ = std::make_unique<Handles>();
  // SDL applies the GL attributes when the window and context are made, so they are set first,
  // after a reset that clears the previous attempt's. A window whose context fails is destroyed,
  // so that the next attempt can make one with its own attributes.
  auto attempt = [&](bool gles) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the frame is drawn off-screen, with its own
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    w->handles_->window =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         config.width, config.height, flags);
    if (!w->handles_->window) return false;
    w->handles_->context = SDL_GL_CreateContext(w->handles_->window);
    if (w->handles_->context) return true;
    SDL_DestroyWindow(w->handles_->window);
    w->handles_->window = nullptr;
    return false;
  };
  // The desktop context first; ES where that is all there is (and on request).
  if (!(config.gles ? attempt(true) : attempt(false) || attempt(true))) {
    error = std::string("no OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  // Creating the context also made it current, which setting the swap interval needs. vsync_ is
  // true only if SDL accepted the interval; a hidden window does not ask for it.
  w->vsync_ = !config.hidden && SDL_GL_SetSwapInterval(1) == 0;
  if (config.hidden) SDL_GL_SetSwapInterval(0);
  return w;
}

// Defined here, where Handles is complete, because unique_ptr must be able to delete it.
Window::~Window() = default;

double Window::Now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(handles_->window, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(handles_->window, &w, &h);
  return h;
}

void* Window::sdlWindow() const {
  return handles_->window;
}

void* Window::glContext() const {
  return handles_->context;
}

int Window::windowWidth() const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(handles_->window, &ww, &wh);
  return ww;
}

int Window::gameWidth() const {
  if (panel_ == 0) return drawableWidth();
  int ww = 1, wh = 1;
  SDL_GetWindowSize(handles_->window, &ww, &wh);
  // The panel is in window units: 300 of an 840-unit window drawn 1680 pixels wide is 600 pixels,
  // leaving 1080 for the game.
  int panelPixels = panel_ * drawableWidth() / std::max(ww, 1);
  return std::max(1, drawableWidth() - panelPixels);
}

void Window::SetSidePanel(int width) {
  width = std::max(0, width);
  if (width == panel_) return;
  int ww = 1, wh = 1;
  SDL_GetWindowSize(handles_->window, &ww, &wh);
  // Taking off the old panel first keeps the game's width: 540 plus a panel of 300 makes 840, and
  // changing the panel to 200 then makes 740.
  int game = ww - panel_;
  panel_ = width;
  SDL_SetWindowSize(handles_->window, game + panel_, wh);
}

namespace {
bool IsInputEvent(Uint32 type) {
  switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Takes window units to drawable pixels: x = 100 in a 540-unit window drawn 1080 pixels wide
// becomes 200.
Vec2 Window::FromWindow(float x, float y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(handles_->window, &ww, &wh);
  return {x * float(drawableWidth()) / float(std::max(ww, 1)),
          y * float(drawableHeight()) / float(std::max(wh, 1))};
}

WindowEvents Window::Pump(Input& input) {
  WindowEvents out;
  bool wasPaused = paused();
  int width = gameWidth(), height = drawableHeight();
  int whole = drawableWidth();
  input.SetScreenSize(width, height);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // F1 and F3 are the window's own, whoever has the keyboard.
    bool ownKey =
        e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_F1 || e.key.keysym.sym == SDLK_F3);
    // Only input events are offered to the filter, so close requests, focus and background changes
    // are handled whatever it returns. Escape is offered too, and a filter that takes it prevents
    // the quit.
    if (filter_ && !ownKey && IsInputEvent(e.type) && filter_(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        out.quit = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            out.quit = true;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            minimised_ = false;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            unfocused_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            unfocused_ = false;
            break;
          default:
            break;
        }
        break;
      // The phone sends the app away (paused at the first word of it) and brings it back
      // (resumed once it is back, with its GL context).
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        background_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        background_ = false;
        break;
      case SDL_KEYDOWN: {
        // A held key makes SDL send repeats; only the first press counts, so holding F3 does not
        // keep toggling the overlay.
        if (e.key.repeat) break;
        SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_ESCAPE) {
          out.quit = true;
        } else if (key == SDLK_F3) {
          out.toggleOverlay = true;
        } else if (key == SDLK_F1) {
          out.toggleInspector = true;
        } else {
          std::string name = SDL_GetKeyName(key);
          for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
          if (!name.empty()) input.KeyDown(name);
        }
        break;
      }
      // Finger positions come normalised to the whole window; the game's screen is its part.
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        Vec2 p{e.tfinger.x * float(whole), e.tfinger.y * float(height)};
        // Only the start of a touch is refused over the panel, so a drag begun on the game can
        // still move and end there. With the game taking 1080 of 1680 pixels, a touch at 0.7 lands
        // at 1176 and is dropped.
        if (e.type == SDL_FINGERDOWN && p.x >= float(width)) break;
        int id = int(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
          input.FingerDown(id, p);
        else if (e.type == SDL_FINGERMOTION)
          input.FingerMove(id, p);
        else
          input.FingerUp(id, p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Mouse events that SDL makes from touches are skipped, since the finger events already
        // carry them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        Vec2 p = FromWindow(float(e.button.x), float(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN)
          input.MouseButtonDown(p);
        else
          input.MouseButtonUp(p);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Vec2 p = FromWindow(float(e.motion.x), float(e.motion.y));
        input.MouseMove(p);
        break;
      }
      default:
        break;
    }
  }
  // Focus lost and regained within one pump leaves pause empty. A window both minimised and out of
  // focus stays paused until both flags are cleared.
  if (paused() != wasPaused) out.pause = paused();
  return out;
}

void Window::Swap() {
  SDL_GL_SwapWindow(handles_->window);
}

void Window::SetCursorVisible(bool visible) {
  // The last setting is remembered, so repeated calls with the same value do not reach SDL.
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace kale
