#pragma once

// How much an account and a team may still store, and the sentences past either bound.

#include <cstdint>
#include <string>

#include "core/service_context.h"
#include "core/store.h"
#include "core/streamed_upload.h"

namespace service::storage_limits {

// Bytes of team files the team holds.
std::int64_t teamBytes(SqlConnection& db, const std::string& workspaceId);
// Bytes the account uploaded: team files and shared-job evidence.
std::int64_t accountBytes(SqlConnection& db, const std::string& email);

// What an upload of the account may still take (into the team, when one is named); a 507 with
// a sentence when nothing is left.
UploadAllowance allowance(SqlConnection& db, const ServiceConfig& config, const std::string& email,
                          const std::string& workspaceId = {});

// Refuses (429) an upload beyond the account's rate, and (507) one whose declared length is past
// what the account may still store.
void admitUpload(ServiceContext& context, const httplib::Request& req, const std::string& email);

}  // namespace service::storage_limits
