#include "platform/shell/cpu_drawing.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>

namespace kelvaro::shell {

bool has_extension(std::string_view extensions, std::string_view name) {
    for (std::size_t at = 0; at <= extensions.size();) {
        std::size_t end = extensions.find(' ', at);
        if (end == std::string_view::npos) end = extensions.size();
        if (extensions.substr(at, end - at) == name) return true;
        at = end + 1;
    }
    return false;
}

bool only_software_devices(std::span<const std::string> device_extensions) {
    if (device_extensions.empty()) return false;
    for (const auto& extensions : device_extensions)
        if (!has_extension(extensions, "EGL_MESA_device_software")) return false;
    return true;
}

std::optional<std::vector<std::string>> egl_device_extensions() {
    // Listing devices makes no context and starts no rasterizer, so it costs a few milliseconds where
    // asking a context for its renderer costs a hundred or more.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!client) return std::nullopt;
    if (!has_extension(client, "EGL_EXT_device_enumeration") && !has_extension(client, "EGL_EXT_device_base"))
        return std::nullopt;
    auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!query_devices || !query_string) return std::nullopt;
    EGLint count = 0;
    if (!query_devices(0, nullptr, &count) || count < 0) return std::nullopt;
    std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
    if (count > 0 && !query_devices(count, devices.data(), &count)) return std::nullopt;
    devices.resize(static_cast<std::size_t>(count));
    std::vector<std::string> lists;
    for (EGLDeviceEXT device : devices) {
        const char* extensions = query_string(device, EGL_EXTENSIONS);
        lists.emplace_back(extensions ? extensions : "");
    }
    return lists;
}

void draw_pages_on_cpu_without_gpu() {
    if (std::getenv(kCpuDrawingVariable)) return;
    // A machine whose devices EGL cannot list keeps GL drawing, as it would without this check.
    auto devices = egl_device_extensions();
    if (devices && only_software_devices(*devices)) ::setenv(kCpuDrawingVariable, "1", 1);
}

}  // namespace kelvaro::shell
