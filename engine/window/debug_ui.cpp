/*
 * Runs Dear ImGui in the window when KALE_HAS_IMGUI is defined; otherwise Create fails with a
 * message and the frame calls do nothing. Create sets up the context, the two back-ends and the
 * event filter, and needs the window's GL context to be current. A frame is BeginFrame, the
 * caller's ImGui calls, then EndFrame. ClearWindow and ReadWindow are the same in both builds and
 * work on the default framebuffer.
 */
#include "engine/window/debug_ui.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <system_error>

#include "engine/window/window.h"

#ifdef KALE_HAS_IMGUI
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#endif

namespace kale {

DebugUI::DebugUI(Window& window) : window_(&window) {}

#ifdef KALE_HAS_IMGUI

// Records how far Create got, so that the destructor shuts down only what started.
struct DebugUI::State {
  ImGuiContext* context = nullptr;
  bool sdl = false;
  bool gl = false;
};

std::unique_ptr<DebugUI> DebugUI::Create(Window& window, std::string& error) {
  if (ImGui::GetCurrentContext()) {
    error = "Dear ImGui already runs in this process";
    return nullptr;
  }
  // Checks that the library was built with the same configuration (imconfig.h) as these headers.
  if (!ImGui::DebugCheckVersionAndDataLayout(IMGUI_VERSION, sizeof(ImGuiIO), sizeof(ImGuiStyle),
                                             sizeof(ImVec2), sizeof(ImVec4), sizeof(ImDrawVert),
                                             sizeof(ImDrawIdx))) {
    error = "the Dear ImGui library does not match its headers";
    return nullptr;
  }
  // From here on `ui` owns the setup: an early return destroys it, and its destructor undoes the
  // steps already taken.
  std::unique_ptr<DebugUI> ui(new DebugUI(window));
  ui->state_ = std::make_unique<State>();
  State& s = *ui->state_;
  s.context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the panel's layout is the app's, not a file's next to it
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  // The window's own sans font where the machine has it, as the game's text; else ImGui's.
  const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::error_code ec;
  // Checked first because AddFontFromFileTTF can assert on a file it cannot open; the error_code
  // overload keeps the check from throwing.
  if (!std::filesystem::is_regular_file(font, ec) || !io.Fonts->AddFontFromFileTTF(font, 15))
    io.Fonts->AddFontDefault();
  s.sdl = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window.sdlWindow()),
                                       window.glContext());
  // The GLSL of the context: ES 3.0 or desktop 3.3 core, as the renderer's own shaders.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // OpenGL ES contexts name themselves in the version string; a null string is taken as desktop
  // GL.
  bool es = version && std::string(version).find("OpenGL ES") != std::string::npos;
  s.gl = s.sdl && ImGui_ImplOpenGL3_Init(es ? "#version 300 es" : "#version 330 core");
  if (!s.sdl || !s.gl) {
    error = "Dear ImGui's SDL2 or OpenGL 3 back-end did not start";
    return nullptr;
  }
  // ImGui is handed every event, even those the game then gets too. The result says whether ImGui
  // keeps it: the capture flags decide for mouse and keyboard, and other events, such as window
  // ones, pass through.
  window.SetEventFilter([](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
      case SDL_TEXTEDITING:
        return io.WantCaptureKeyboard;
      default:
        return false;
    }
  });
  return ui;
}

DebugUI::~DebugUI() {
  // The filter goes first, so no event reaches ImGui once its context is gone. The back-ends
  // follow before the context, because they keep their data in it.
  window_->SetEventFilter({});
  if (!state_) return;
  if (state_->gl) ImGui_ImplOpenGL3_Shutdown();
  if (state_->sdl) ImGui_ImplSDL2_Shutdown();
  if (state_->context) ImGui::DestroyContext(state_->context);
}

void DebugUI::BeginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void DebugUI::EndFrame() {
  ImGui::Render();
  // ImGui's back-end draws into whichever framebuffer is bound, so the window's own is bound
  // first.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window_->drawableWidth(), window_->drawableHeight());
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

#else

// Empty, but defined: the unique_ptr needs a complete type to destroy it.
struct DebugUI::State {};

std::unique_ptr<DebugUI> DebugUI::Create(Window&, std::string& error) {
  error = "this build has no Dear ImGui (libimgui-dev was not found when it was configured)";
  return nullptr;
}

DebugUI::~DebugUI() = default;
void DebugUI::BeginFrame() {}
void DebugUI::EndFrame() {}

#endif

void DebugUI::ClearWindow() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window_->drawableWidth(), window_->drawableHeight());
  glClearColor(0.08f, 0.08f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Call it before the buffers are swapped; after a swap the back buffer's content is undefined.
std::vector<uint8_t> DebugUI::ReadWindow() const {
  int w = window_->drawableWidth(), h = window_->drawableHeight();
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4), rgb(size_t(w) * size_t(h) * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // RGBA because OpenGL ES guarantees that format for reads, while RGB is not certain to be
  // accepted.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // GL returns the bottom row first, so rows are flipped while alpha is dropped: with h = 3,
  // output row 0 comes from row 2.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
            rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4 + size_t(c)];
  return rgb;
}

}  // namespace kale
