#pragma once

// Team workspaces and their members: registering a team, its owner and the people it invites,
// joining by invitation, access changes, leaving and removal, the member avatar, and deleting
// a team with everything it holds.

#include <filesystem>
#include <optional>

#include "core/http_core.h"
#include "core/service_context.h"
#include "core/team_access.h"

namespace service {

class TeamWorkspaceModule {
public:
    // Finishes removing the contents of workspaces whose deletion an earlier stop cut short.
    explicit TeamWorkspaceModule(ServiceContext& context);
    void registerRoutes(ApiRouter& router);

private:
    void registerWorkspace(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void updateWorkspace(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void deleteWorkspace(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void readWorkspace(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void addMember(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void saveContactRecord(SqlConnection& db, const team::TeamAccess& access, const Caller& caller,
                           const std::string& name, const std::optional<std::string>& profile);
    void inviteMember(const boost::json::object& body, httplib::Response& res, const Caller& caller);
    void updateMember(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void listMembers(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void removeMember(const httplib::Request& req, httplib::Response& res, const Caller& caller);
    void setAvatar(const httplib::Request& req, httplib::Response& res, const Caller& caller);

    ServiceContext& context_;
};

// The small part of a deleted workspace's contents (people, requests, activity items, and for a
// contact the shared jobs between its two people with their evidence), inside the caller's
// transaction, which also marks the workspace deleted. Gives the stored file ids to remove once
// the transaction has committed.
std::vector<std::string> eraseWorkspaceRecords(SqlConnection& db, const team::Workspace& workspace);

// The bulk of a deleted workspace's contents (messages, conversations, jobs, sessions, files and
// their stored bytes), a slice per transaction so other writes go on between them.
void eraseDeletedContents(Store& store, const std::filesystem::path& dataDir, const std::string& workspaceId);

}  // namespace service
