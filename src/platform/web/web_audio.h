// Web-internal: the page's audio node, as the backend and the page's glue both know it (the
// build writes it into the page's constants).
#pragma once

namespace tumbrix::platform {

// The node asks for blocks of this many samples.
inline constexpr int kWebAudioBlockSamples = 1024;

}  // namespace tumbrix::platform
