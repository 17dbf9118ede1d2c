#pragma once

// The parts of an OpenRaster file that its reader and its writer share: the
// first entry's name and text, and the name of the layer stack's entry.
namespace openraster {
constexpr const char* mimetypeEntry = "mimetype";
constexpr const char* mimeType = "image/openraster";
constexpr const char* stackName = "stack.xml";
} // namespace openraster
