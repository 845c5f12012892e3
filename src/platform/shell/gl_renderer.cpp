/*
 * Decides whether WebKit should draw pages on the CPU by finding out which GL renders on the
 * default display. draw_pages_on_cpu_without_gpu first leaves any value the user set alone.
 * Otherwise it asks display_gl_renderer, which realizes a GL context on a hidden 1x1 window, reads
 * GL_RENDERER and tears both down again. When is_software_renderer finds a software rasterizer's
 * name in that text, the variable is set to "1".
 */
#include "platform/shell/gl_renderer.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <array>

#include "platform/glib/owned.h"

namespace kelvaro::shell {

constexpr const char* kCpuDrawing = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool is_software_renderer(std::string_view renderer) {
    // A case-sensitive substring match: "llvmpipe (LLVM 15.0, 256 bits)" counts because it
    // contains "llvmpipe".
    static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "SwiftShader"};
    for (auto name : kSoftware)
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

std::optional<std::string> display_gl_renderer() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    // A window that is never shown: GDK makes GL contexts for windows only.
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 1;
    attributes.height = 1;
    GdkWindow* window = gdk_window_new(nullptr, &attributes, 0);
    if (!window) return std::nullopt;
    std::optional<std::string> renderer;
    glib::Error error;
    glib::Object<GdkGLContext> context(gdk_window_create_gl_context(window, glib::out(error)));
    // When creating or realizing the context fails, renderer stays empty, so no CPU drawing is
    // forced.
    if (context && gdk_gl_context_realize(context.get(), glib::out(error))) {
        gdk_gl_context_make_current(context.get());
        if (auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = text;
        gdk_gl_context_clear_current();
    }
    // The context belongs to the window, so it is dropped before the window is destroyed.
    context.reset();
    gdk_window_destroy(window);
    return renderer;
}

void draw_pages_on_cpu_without_gpu() {
    // Any value already set, even an empty one, is kept.
    if (g_getenv(kCpuDrawing)) return;
    auto renderer = display_gl_renderer();
    if (renderer && is_software_renderer(*renderer)) g_setenv(kCpuDrawing, "1", TRUE);
}

}  // namespace kelvaro::shell
