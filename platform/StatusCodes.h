#pragma once

// The numbered warnings of the status line, as ShowErr takes them; any other number shows the
// text for an unknown error.
namespace StatusCode {
inline constexpr int NoListFile = 1;      // "No open file to save to"
inline constexpr int BadFingerprints = 2; // "Attention bad fingerprints"
inline constexpr int NoBrowser = 4;       // "Web browser not installed."
} // namespace StatusCode
