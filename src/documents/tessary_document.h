// The Tessary document: a fixed HTML template filled with the layout script (which builds the
// A4 pages inside the print view) and the video's data as JSON, printed through the PDF renderer.
// The pictures travel as <img> data URLs in a hidden pool; the JSON names each picture and its
// time and leaves the bytes to the pool. Blocking (prints); call it on the blocking pool.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command/app.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro::documents {

struct TessaryImage {
    std::string name;
    std::filesystem::path path;
};

// The time in a "source-frame-..." name ("source-frame-03-01m02s500.jpg" gives 62.5); none for
// other names or pieces that do not parse.
std::optional<double> time_from_image_name(std::string_view name);

// The document's HTML (the images already read), for tests.
Result<std::string> tessary_html(const LocalVideo& video, const std::vector<TessaryImage>& images);

Result<std::string> render_tessary_pdf(const App& app, const LocalVideo& video, const std::vector<TessaryImage>& images);

}  // namespace kelvaro::documents
