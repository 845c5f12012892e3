// How this installation describes itself to the service. The service keys its device records
// and its update policy by the platform name "windows" for the desktop program; the Linux build
// speaks the same protocol, so it sends the same name until the service knows another.
#pragma once

namespace kelvaro {

inline constexpr const char* kServicePlatform = "windows";
inline constexpr const char* kDeviceName = "Kelvaro Desktop";

}  // namespace kelvaro
