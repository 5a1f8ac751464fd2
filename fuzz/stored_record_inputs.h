#pragma once

// One input of the stored-data readers, run and checked: the text goes through the one
// stored-data reader and then through one record's fromJson. A refusal must be a FormatError;
// a record that was read must write a text that reads back, and reads back to the same
// record. The fuzz target and the test that replays its corpus share this.

#include "records/assistant_records.h"
#include "records/errors.h"
#include "records/job_records.h"
#include "records/kept_records.h"
#include "records/library_records.h"
#include "records/schedule_records.h"
#include "records/stored_json.h"
#include "records/team_records.h"
#include "records/template_records.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <iterator>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace brelt::fuzz {

// What was wrong with the reader's answer, or nothing.
using StoredProblem = std::string;

// `read`, when given, tells whether the text was read as a record at all.
template <class T>
StoredProblem storedRecordRoundTrip(std::string_view text, bool* read) {
    boost::json::object written;
    try {
        const boost::json::value json = stored_json::parse(text);
        written = T::fromJson(json).toJson();
        if (read) *read = true;
    } catch (const FormatError&) {
        return {};
    } catch (const BreltError& error) {
        return std::string("a refusal other than FormatError: ") + error.what();
    }
    // From here on the text is one the app wrote itself, so any refusal is a fault.
    try {
        const std::string again = stored_json::encode(written);
        const boost::json::object rewritten = T::fromJson(stored_json::parse(again)).toJson();
        if (rewritten != written)
            return "reads back different: " + again + " -> " + stored_json::encode(rewritten);
        return {};
    } catch (const BreltError& error) {
        return std::string("a written record does not read back: ") + error.what();
    }
}

using StoredReader = StoredProblem (*)(std::string_view, bool*);

// Every record kind the workspace stores, in a fixed order: the first byte of an input
// chooses one (modulo their count), so committed inputs keep their meaning only while new
// kinds are added at the end.
inline constexpr StoredReader kStoredReaders[24]{
    &storedRecordRoundTrip<JobItem>,
    &storedRecordRoundTrip<JobAuditEntry>,
    &storedRecordRoundTrip<JobTemplate>,
    &storedRecordRoundTrip<JobTemplateSection>,
    &storedRecordRoundTrip<JobTemplateField>,
    &storedRecordRoundTrip<ScheduleBlock>,
    &storedRecordRoundTrip<TeamSpace>,
    &storedRecordRoundTrip<TeamPermissions>,
    &storedRecordRoundTrip<TeamMember>,
    &storedRecordRoundTrip<TeamChannel>,
    &storedRecordRoundTrip<TeamMessage>,
    &storedRecordRoundTrip<TeamFile>,
    &storedRecordRoundTrip<LibraryItem>,
    &storedRecordRoundTrip<AccountProfile>,
    &storedRecordRoundTrip<ContactChannel>,
    &storedRecordRoundTrip<ContactVisibility>,
    &storedRecordRoundTrip<AssistantAttachment>,
    &storedRecordRoundTrip<AssistantChatMessage>,
    &storedRecordRoundTrip<AssistantConversation>,
    &storedRecordRoundTrip<LocalAssistantContext>,
    &storedRecordRoundTrip<LocalAssistantCorrection>,
    &storedRecordRoundTrip<PellivaneAiAction>,
    &storedRecordRoundTrip<StorageDownload>,
    &storedRecordRoundTrip<InboxItem>,
};

inline StoredProblem storedRecordInput(const std::uint8_t* data, std::size_t size, bool* read = nullptr) {
    if (read) *read = false;
    if (size == 0) return {};
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        return kStoredReaders[data[0] % std::size(kStoredReaders)](text, read);
    } catch (const std::exception& error) {
        return std::string("an exception other than BreltError: ") + error.what();
    }
}

}  // namespace brelt::fuzz
