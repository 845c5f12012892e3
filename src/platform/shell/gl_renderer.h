// Which GL renders on this display, and what that means for how WebKit draws pages. Without a
// GPU, Mesa's GL runs in software (llvmpipe); WebKit's GL drawing then spends far more CPU than
// its own CPU drawing, and scrolling a long page stalls. Main thread, after GTK is set up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::shell {

// Whether a GL_RENDERER text names a software rasterizer: Mesa's llvmpipe, softpipe or swrast,
// or SwiftShader.
bool is_software_renderer(std::string_view renderer);

// The GL_RENDERER text of the default display's GL; none when the display offers no GL.
std::optional<std::string> display_gl_renderer();

// When the display's GL renders in software, has WebKit draw on the CPU instead (its
// WEBKIT_SKIA_ENABLE_CPU_RENDERING). A value the user has set is left as it is. Call before the
// first web view and before other threads start: it may set an environment variable.
void draw_pages_on_cpu_without_gpu();

}  // namespace kelvaro::shell
