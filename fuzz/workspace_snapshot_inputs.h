#pragma once

// One input of the workspace snapshot decode, run and checked: the text is read as start-up
// reads a stored workspace (parsed, then every key of the snapshot through its group's
// reader). A refusal must be a FormatError; a workspace that was read must write a snapshot
// that reads back and writes the same text again. The fuzz target and the test that replays
// its corpus share this.

#include "records/errors.h"
#include "state/app_state.h"
#include "support/state_seed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace brelt::fuzz {

// What was wrong with the decoder's answer, or nothing.
using SnapshotProblem = std::string;

// A short view of where two written snapshots part.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t at = std::size_t(parted.first - a.begin());
    const std::size_t from = at > 60 ? at - 60 : 0;
    return "at byte " + std::to_string(at) + ": " + a.substr(from, 160) + " -> " + b.substr(from, 160);
}

// `read`, when given, tells whether the text was read as a workspace at all.
inline SnapshotProblem workspaceSnapshotInput(const std::uint8_t* data, std::size_t size,
                                              bool* read = nullptr) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string written;
    {
        PellivaneState state;
        try {
            StateSeed::readStoredWorkspace(state, text);
            if (read) *read = true;
        } catch (const FormatError&) {
            return {};
        } catch (const std::exception& error) {
            return std::string("a refusal other than FormatError: ") + error.what();
        }
        try {
            written = StateSeed::snapshotText(state);
        } catch (const std::exception& error) {
            return std::string("a workspace that was read cannot be written: ") + error.what();
        }
    }
    // From here on the text is one the app wrote itself, so any refusal is a fault.
    PellivaneState again;
    try {
        StateSeed::readStoredWorkspace(again, written);
        const std::string rewritten = StateSeed::snapshotText(again);
        if (rewritten != written) return "reads back different " + firstDifference(written, rewritten);
    } catch (const std::exception& error) {
        return std::string("a written snapshot does not read back: ") + error.what();
    }
    return {};
}

}  // namespace brelt::fuzz
