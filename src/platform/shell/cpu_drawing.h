// Without a GPU, WebKit's GL drawing runs in a software rasterizer, and a long page stalls while
// it scrolls; WebKit's CPU drawing is then much smoother.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::shell {

// WebKit's switch to CPU drawing, read by its web process from the environment it inherits.
inline constexpr const char* kCpuDrawingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether a space-separated extension list names `name` as a whole word.
bool has_extension(std::string_view extensions, std::string_view name);

// True when there is at least one device and every one of them is a software rasterizer.
bool only_software_devices(std::span<const std::string> device_extensions);

// Each EGL device's extension list; nullopt when EGL cannot list its devices. Needs no display.
std::optional<std::vector<std::string>> egl_device_extensions();

// Has WebKit draw pages on the CPU when the machine has no GPU, unless the user has chosen
// either way. It changes the environment the web process inherits, so call it before any other
// thread starts.
void draw_pages_on_cpu_without_gpu();

}  // namespace kelvaro::shell
