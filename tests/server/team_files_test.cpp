/*
 * Checks a team's shared files over HTTP: who may do what, how names are cleaned, how size limits
 * hold, and how locks and moves act on a folder tree. SetUp builds a team with one member holding
 * all the listed rights and one holding none, and the tests then act through the fixture's request
 * helpers. Ordinary uploads are multipart forms sent by the HTTP client, while size refusals use a
 * raw socket to see an answer that arrives before the body ends. Several tests also count the
 * entries in the storage folder, so that a record and its bytes are checked together.
 */
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "raw_socket.h"
#include "team_fixture.h"

namespace {

using Statuses = std::array<int, 6>;  // owner, admin, member, restricted member, invited, outsider

// 58 characters in all. One upload ends its content with the first 20 of them, to imitate the
// start of a delimiter.
const std::string kBoundary = "pellivane-" + std::string(48, '7');

// An empty filename makes a plain text field, without a filename or content type. The blank line
// at the end separates the headers from the value, so the caller appends the content directly.
std::string partHead(const std::string& name, std::string filename = {}) {
    // As the app's upload transport writes it: CR, LF and the double quote become "_".
    for (char& c : filename)
        if (c == '\r' || c == '\n' || c == '"') c = '_';
    std::string head = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
    if (!filename.empty())
        head += "; filename=\"" + filename + "\"\r\nContent-Type: application/octet-stream";
    return head + "\r\n\r\n";
}

// The form the app's upload transport writes: text fields in order, then the file part.
std::string multipart(const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::string& filename, const std::string& content, bool close = true) {
    // The file part comes last, so the fields that identify the team and the actor arrive before
    // any file bytes. With close set to false the body stops right after the content, which lets
    // rawUpload stream the bytes itself.
    std::string body;
    for (const auto& [key, value] : fields) body += partHead(key) + value + "\r\n";
    body += partHead("file", filename) + content;
    if (close) body += "\r\n--" + kBoundary + "--\r\n";
    return body;
}

// Gives repeatable bytes covering all values, zero and line breaks included. Without i / 251 the
// sequence would repeat every 256 bytes, and a lost or swapped block could go unnoticed. With it,
// index 0 gives 0 but index 256 gives (1792 + 1) % 256 = 1.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

}  // namespace

// Adds file requests and a restricted member to the shared team fixture. Most helpers return the
// reply unjudged, so the same call serves for accepted and refused cases.
class TeamFiles : public TeamServiceTest {
protected:
    void SetUp() override {
        // A refused upload closes the connection while a client may still be writing.
        std::signal(SIGPIPE, SIG_IGN);
        // The service and the team must exist before the invitation and the rights changes below
        // can be sent.
        TeamServiceTest::SetUp();
        buildTeam();
        // The removed person comes back as a member without any right.
        restricted = removed;
        ASSERT_EQ(invite(owner, restricted.email).status, 200);
        ASSERT_EQ(join(restricted).status, 200);
        // Sets all five rights to the same value, acting as the owner. ASSERT_EQ needs a function
        // that returns void, which this lambda is; a failure there ends the lambda only, not
        // SetUp.
        const auto rights = [&](const TeamCaller& who, bool value) {
            boost::json::object flags;
            for (const char* right :
                 {"uploadDocuments", "editDocuments", "deleteDocuments", "manageFolders", "invitePeople"})
                flags[right] = value;
            ASSERT_EQ(call(owner, "PATCH", "/api/team-members",
                           {{"workspaceId", kTeamId},
                            {"token", kOwnerToken},
                            {"email", who.email},
                            {"role", "member"},
                            {"actorEmail", owner.email},
                            {"actorToken", owner.personalToken},
                            {"permissionsVersion", 1},
                            {"permissions", flags}})
                          .status,
                      200);
        };
        // The member gets every right explicitly, so a refusal in a later test comes from a lock
        // or another rule and not from a missing right.
        rights(member, true);
        rights(restricted, false);
    }

    // Uses the same order as the Statuses columns, which are matched by index. It differs from the
    // conversation tests: the restricted member takes the place before the invited person.
    std::vector<std::pair<const char*, const TeamCaller*>> fileCallers() const {
        return {{"owner", &owner},           {"admin", &admin},     {"member", &member},
                {"restricted", &restricted}, {"invited", &invited}, {"outsider", &outsider}};
    }

    Reply upload(const TeamCaller& c, const std::string& name, const std::string& content,
                 const std::string& parentId = {}) {
        // The caller appears both in the form fields and in the headers set below.
        // ActorsMustBeTheCaller builds its own form to make the two disagree.
        std::vector<std::pair<std::string, std::string>> fields{
            {"workspaceId", kTeamId},     {"token", c.teamToken},  {"uploadedByName", "Uploader"},
            {"uploadedByEmail", c.email}, {"actorEmail", c.email}, {"actorToken", c.personalToken}};
        // The field is left out for the top level rather than sent empty.
        if (!parentId.empty()) fields.emplace_back("parentId", parentId);
        return send("POST", "/api/team-files", multipart(fields, name, content),
                    {{"X-Brelt-Email", c.email},
                     {"X-Brelt-Token", c.personalToken},
                     {"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    }

    // Folders are created with a JSON body on the same endpoint that takes multipart uploads, so
    // the content type decides how the server reads the request.
    Reply folder(const TeamCaller& c, const std::string& name, const std::string& parentId = {}) {
        boost::json::object body{{"workspaceId", kTeamId}, {"token", c.teamToken},
                                 {"kind", "folder"},       {"name", name},
                                 {"uploadedByName", "Me"}, {"uploadedByEmail", c.email},
                                 {"actorEmail", c.email},  {"actorToken", c.personalToken}};
        if (!parentId.empty()) body["parentId"] = parentId;
        return call(c, "POST", "/api/team-files", body);
    }

    // Changes one property per call, with the key chosen by the test: "name", "parentId" or
    // "ownerLocked". A null parentId moves the item to the top level.
    Reply change(const TeamCaller& c, const std::string& id, const char* key, boost::json::value value) {
        return call(c, "PATCH", "/api/team-files/" + id,
                    {{"workspaceId", kTeamId},
                     {"token", c.teamToken},
                     {key, std::move(value)},
                     {"actorEmail", c.email},
                     {"actorToken", c.personalToken}});
    }

    // The actor's address and token go in the query string here, unlike in the other changes,
    // which carry them in the body.
    Reply remove(const TeamCaller& c, const std::string& id) {
        return call(c, "DELETE",
                    "/api/team-files/" + id + pair(c) + "&" + query("actorEmail", c.email) + "&" +
                        query("actorToken", c.personalToken));
    }

    // Returns the client's own result because the tests need the raw body and headers. It is empty
    // when no response came, so it must be tested before use where that is possible.
    httplib::Result download(const TeamCaller& c, const std::string& id) {
        return client_->Get("/api/team-files/" + id + "/content" + pair(c), as(c));
    }

    // Copies the id out, so it stays valid when the reply was a temporary. A refused upload has no
    // "file" entry and makes this throw, which stops a test whose preparation failed.
    static std::string idOf(const Reply& reply) { return reply.body.at("file").at("id").as_string().c_str(); }

    // Counts every entry, so a partial file left by a refused upload shows up as well. The
    // iterator throws if the folder is missing, so the folder must outlast its last file.
    std::size_t storedBlobs() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir() / "team-files")) {
            (void)entry;
            ++count;
        }
        return count;
    }

    // Sends an upload of `fileBytes` bytes from a thread of its own while the reply is read, so
    // a refusal that comes before the body ends is seen; gives what came back.
    std::string rawUpload(std::size_t fileBytes, bool finished) {
        const std::string fields = multipart({{"workspaceId", kTeamId},
                                              {"token", kMemberToken},
                                              {"uploadedByName", "Cy"},
                                              {"uploadedByEmail", member.email},
                                              {"actorEmail", member.email},
                                              {"actorToken", member.personalToken}},
                                             "bigger.bin", "", false);
        const std::string closing = "\r\n--" + kBoundary + "--\r\n";
        // An unfinished upload promises 1000 bytes beyond the file data and never sends them, so
        // the server cannot be answering at the end of the body.
        const std::uint64_t declared = fields.size() + fileBytes + (finished ? closing.size() : 1000);
        const int fd = rawsock::connectFrom(service_->port());
        // An empty reply fails the caller's check for a 413 status line, so a failed connection
        // cannot pass as a refusal.
        if (fd < 0) return {};
        const std::string head =
            "POST /api/team-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " + member.email +
            "\r\nX-Brelt-Token: " + member.personalToken +
            "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
            "\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n";
        std::thread sender([&] {
            // A failed send just ends the thread, because the server is expected to close the
            // connection early.
            if (!rawsock::sendAll(fd, head + fields)) return;
            const std::string block(1 << 20, 'z');
            // The last block is cut to what remains: 52428801 bytes are 50 blocks of 1048576 and
            // then a single byte.
            for (std::size_t sent = 0; sent < fileBytes; sent += block.size())
                if (!rawsock::sendAll(fd, block.substr(0, std::min(block.size(), fileBytes - sent)))) return;
            if (finished) rawsock::sendAll(fd, closing);
        });
        const std::string reply = rawsock::readUntilClose(fd, 20000);
        ::shutdown(fd, SHUT_RDWR);
        // The shutdown above makes a blocked send fail, so the join cannot wait forever. The
        // descriptor is closed only after the join, because the sender may still be using it until
        // then.
        sender.join();
        ::close(fd);
        return reply;
    }

    TeamCaller restricted;
};

TEST_F(TeamFiles, EveryFileCallAnswersEachCallerByTheirRights) {
    // Shared by the rename and download rows, which leave it in place and usable for the next
    // caller.
    const std::string target = idOf(upload(owner, "target.txt", "x"));
    const std::string box = idOf(folder(owner, "Box"));
    struct Row {
        const char* what;
        std::function<Reply(const TeamCaller&)> request;
        Statuses expected;
    };
    // Rows that move, lock or delete take a new file for each caller. With a shared one, the
    // owner's lock would refuse the next caller for the wrong reason, and a second delete would
    // answer 200 because the file was already gone.
    const auto fresh = [&] { return idOf(upload(owner, "fresh.txt", "abc")); };
    // The restricted member may list and download but change nothing, so reading needs membership
    // only. Locking is the owner's alone, whatever rights a member holds. Several uploads of the
    // same name succeed, so names need not be unique.
    const std::vector<Row> rows = {
        {"upload",
         [&](const TeamCaller& c) { return upload(c, "mine.txt", "hello"); },
         {200, 200, 200, 403, 403, 403}},
        {"new folder",
         [&](const TeamCaller& c) { return folder(c, "Mine"); },
         {200, 200, 200, 403, 403, 403}},
        {"rename",
         [&](const TeamCaller& c) { return change(c, target, "name", "renamed.txt"); },
         {200, 200, 200, 403, 403, 403}},
        {"move",
         [&](const TeamCaller& c) { return change(c, fresh(), "parentId", boost::json::string(box)); },
         {200, 200, 200, 403, 403, 403}},
        {"lock",
         [&](const TeamCaller& c) { return change(c, fresh(), "ownerLocked", true); },
         {200, 403, 403, 403, 403, 403}},
        {"delete", [&](const TeamCaller& c) { return remove(c, fresh()); }, {200, 200, 200, 403, 403, 403}},
        {"list",
         [&](const TeamCaller& c) { return call(c, "GET", "/api/team-files" + pair(c)); },
         {200, 200, 200, 200, 403, 403}},
        {"download",
         [&](const TeamCaller& c) {
             Reply reply;
             // Without a response the status keeps its initial value and the comparison below
             // fails.
             if (auto result = download(c, target)) reply.status = result->status;
             return reply;
         },
         {200, 200, 200, 200, 403, 403}},
    };
    for (const auto& row : rows) {
        const auto callers = fileCallers();
        for (std::size_t i = 0; i < callers.size(); ++i) {
            const Reply reply = row.request(*callers[i].second);
            EXPECT_EQ(reply.status, row.expected[i])
                << row.what << " by " << callers[i].first << ": " << reply.raw;
        }
    }
}

TEST_F(TeamFiles, UploadsKeepTheirBytesAndReplyAsTheListDoes) {
    // The tail begins like a real delimiter but breaks off after 20 characters of the boundary.
    // The server has to recognise that it is content and keep it, even with the true delimiter
    // directly behind it.
    const std::string content =
        pattern(300 * 1024) + "\r\n--" + kBoundary.substr(0, 20);  // boundary-like tail
    const Reply uploaded = upload(member, " Site plan<v2>. ", content);
    ASSERT_EQ(uploaded.status, 200) << uploaded.raw;
    const auto& file = uploaded.body.at("file").as_object();
    // The outer spaces and the final dot are dropped, and "<" and ">" each become "_".
    EXPECT_EQ(file.at("name").as_string(), "Site plan_v2_");
    EXPECT_EQ(file.at("size").as_int64(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(file.at("kind").as_string(), "file");
    EXPECT_TRUE(file.at("parentId").is_null());
    EXPECT_EQ(file.at("ownerLocked").as_bool(), false);
    EXPECT_EQ(file.at("uploadedByName").as_string(), "Uploader");
    EXPECT_TRUE(file.at("updatedAt").is_int64());
    const Reply list = call(admin, "GET", "/api/team-files" + pair(admin));
    // The upload's reply must equal the list entry field for field, even when another person asks
    // for the list.
    EXPECT_EQ(list.body.at("files").as_array().back(), uploaded.body.at("file"));

    const auto fetched = download(admin, idOf(uploaded));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, content);
    EXPECT_EQ(fetched->get_header_value("Content-Type"), "application/octet-stream");
    // rfind with position 0 matches only at the start, so this is a prefix test. The header makes
    // browsers save the file instead of showing it.
    EXPECT_EQ(fetched->get_header_value("Content-Disposition").rfind("attachment", 0), 0u);

    // Folders have no content, and a deleted file has none either.
    const std::string box = idOf(folder(owner, "Box"));
    EXPECT_EQ(download(member, box)->status, 404);
    ASSERT_EQ(remove(member, idOf(uploaded)).status, 200);
    EXPECT_EQ(download(member, idOf(uploaded))->status, 404);
    // Deleting twice succeeds, so a client may repeat a delete whose answer it lost.
    EXPECT_EQ(remove(member, idOf(uploaded)).status, 200);  // already gone
    // The stored bytes went with the record; only nothing else is left in the store folder.
    EXPECT_EQ(storedBlobs(), 0u);
}

TEST_F(TeamFiles, FiftyMegabytesAreAcceptedAndOneByteMoreIsRefusedWithoutReadingOn) {
    // Exactly 50 * 1024 * 1024 bytes, the largest size that is accepted.
    const std::string limit = pattern(52428800);
    const Reply accepted = upload(member, "big.bin", limit);
    ASSERT_EQ(accepted.status, 200) << accepted.raw;
    EXPECT_EQ(accepted.body.at("file").at("size").as_int64(), 52428800);
    const auto back = download(member, idOf(accepted));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->body.size(), limit.size());
    // A plain comparison in EXPECT_TRUE keeps a failure from printing both 50 MB strings.
    EXPECT_TRUE(back->body == limit);

    // One byte more is refused, and so is a larger file whose body's end is never sent: that
    // refusal can only come from counting the bytes as they arrive.
    for (const auto& [fileBytes, finished] : {std::pair<std::size_t, bool>{52428801, true},
                                              std::pair<std::size_t, bool>{52428800 + 256 * 1024, false}}) {
        const std::string reply = rawUpload(fileBytes, finished);
        EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << fileBytes << ": " << reply.substr(0, 200);
        EXPECT_NE(reply.find("Team files are limited to 50 MB each."), std::string::npos) << fileBytes;
    }
    // Only the accepted file may be listed; the refused ones leave no record.
    EXPECT_EQ(call(owner, "GET", "/api/team-files" + pair(owner)).body.at("files").as_array().size(), 1u);
    EXPECT_EQ(storedBlobs(), 1u);  // the accepted file only; nothing of the refused one

    // From the header alone: JSON keeps its 8 MiB cap, and no upload declares more than a file
    // and its fields.
    for (const auto& [type, length] :
         {std::pair<std::string, std::size_t>{"application/json", 9 * 1024 * 1024},
          {"multipart/form-data; boundary=" + kBoundary, 60 * 1024 * 1024}}) {
        const int fd = rawsock::connectFrom(service_->port());
        ASSERT_GE(fd, 0);
        // Only the headers are sent, so a 413 can rest on nothing but the declared length.
        rawsock::sendAll(fd, "POST /api/team-files HTTP/1.1\r\nHost: x\r\nX-Brelt-Email: " + member.email +
                                 "\r\nX-Brelt-Token: " + member.personalToken + "\r\nContent-Type: " + type +
                                 "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
        const std::string reply = rawsock::readUntilClose(fd, 10000);
        ::close(fd);
        EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << type;
    }
}

TEST_F(TeamFiles, NamesAreSanitisedByTheAppsRule) {
    struct Case {
        std::string given;
        std::string stored;  // empty: refused
        std::string error;
    };
    // A reserved name gets a leading "_" when the whole part before the extension matches, in
    // either case: "con.txt" and "LPT1" do, "CONSOLE.txt" does not. Dots and spaces at the end are
    // removed before the empty check, so "..." is refused. The limit includes 180 characters and
    // excludes 181.
    const std::vector<Case> cases = {
        {"con.txt", "_con.txt", ""},
        {"CONSOLE.txt", "CONSOLE.txt", ""},
        {"LPT1", "_LPT1", ""},
        {" a<b>. ", "a_b_", ""},
        {"x:y|z?*\"\\/", "x_y_z_____", ""},
        {"...", "", "Enter a file or folder name."},
        {"   ", "", "Enter a file or folder name."},
        {std::string(180, 'n'), std::string(180, 'n'), ""},
        {std::string(181, 'n'), "", "Use a name of 180 characters or fewer."},
        {"'; DROP TABLE team_files;--", "'; DROP TABLE team_files;--", ""},
    };
    for (const auto& c : cases) {
        // Both ways of creating an item must give the same name. For the case with a double quote
        // the upload form has already replaced it with "_", while the folder request sends it as
        // it is; both end as "x_y_z_____".
        const Reply viaFolder = folder(member, c.given);
        const Reply viaUpload = upload(member, c.given, "x");
        for (const Reply* reply : {&viaFolder, &viaUpload}) {
            if (c.stored.empty()) {
                EXPECT_EQ(reply->status, 400) << c.given;
                EXPECT_EQ(reply->error(), c.error) << c.given;
            } else {
                ASSERT_EQ(reply->status, 200) << c.given << ": " << reply->raw;
                EXPECT_EQ(reply->body.at("file").at("name").as_string(), c.stored);
            }
        }
    }
    const std::string id = idOf(upload(member, "a.txt", "x"));
    EXPECT_EQ(change(member, id, "name", "  b?.txt. ").status, 200);
    const Reply list = call(member, "GET", "/api/team-files" + pair(member));
    // Renaming follows the same rule as creating: "  b?.txt. " is trimmed, loses its final dot and
    // has "?" replaced.
    EXPECT_EQ(list.body.at("files").as_array().back().at("name").as_string(), "b_.txt");
    EXPECT_EQ(change(member, id, "name", "..").error(), "Enter a file or folder name.");
}

TEST_F(TeamFiles, AProtectedGrandparentKeepsItsBranchForTheOwner) {
    // The tree is Top, Middle, Bottom, deep.txt, and only Top gets locked. Refusals further down
    // therefore show that the server looks at all the folders above an item and not just at its
    // parent.
    const std::string top = idOf(folder(owner, "Top"));
    const std::string middle = idOf(folder(owner, "Middle", top));
    const std::string bottom = idOf(folder(owner, "Bottom", middle));
    const std::string file = idOf(upload(owner, "deep.txt", "deep", bottom));
    const std::string elsewhere = idOf(folder(owner, "Elsewhere"));
    ASSERT_EQ(change(owner, top, "ownerLocked", true).status, 200);

    EXPECT_EQ(change(member, file, "name", "x.txt").status, 403);
    // Moving a file out of the protected tree is refused too, although the destination is not
    // protected.
    EXPECT_EQ(change(member, file, "parentId", boost::json::string(elsewhere)).status, 403);
    const Reply into = upload(member, "new.txt", "x", bottom);
    EXPECT_EQ(into.status, 403);
    EXPECT_EQ(into.error(), "Only the owner can change a protected folder.");
    // A branch that holds anything protected is the owner's to delete, even below the lock.
    const Reply branch = remove(admin, middle);
    EXPECT_EQ(branch.status, 403);
    EXPECT_EQ(branch.error(), "This folder contains protected files. Only the owner can delete it.");
    // Moving something unprotected into the protected tree is refused as well.
    const std::string loose = idOf(upload(member, "loose.txt", "x"));
    EXPECT_EQ(change(member, loose, "parentId", boost::json::string(bottom)).error(),
              "Only the owner can change a protected folder.");

    EXPECT_EQ(change(owner, file, "name", "owner.txt").status, 200);
    // These are deep.txt and loose.txt; the refused new.txt left nothing behind.
    EXPECT_EQ(storedBlobs(), 2u);
    ASSERT_EQ(remove(owner, middle).status, 200);
    const Reply list = call(owner, "GET", "/api/team-files" + pair(owner));
    std::vector<std::string> left;
    for (const auto& entry : list.body.at("files").as_array())
        left.push_back(entry.at("id").as_string().c_str());
    // Middle took Bottom and deep.txt with it. Top was changed by the lock but is still listed
    // first, so changing a file or folder does not move it to the end as it does with
    // conversations.
    EXPECT_EQ(left, (std::vector<std::string>{top, elsewhere, loose}));
    EXPECT_EQ(storedBlobs(), 1u);  // deep.txt's bytes went with its branch
}

TEST_F(TeamFiles, MovesNeverMakeACycle) {
    // Builds A containing B containing C, so moving A into C would cut the whole branch off from
    // the top level.
    const std::string a = idOf(folder(owner, "A"));
    const std::string b = idOf(folder(owner, "B", a));
    const std::string c = idOf(folder(owner, "C", b));
    EXPECT_EQ(change(member, a, "parentId", boost::json::string(c)).error(),
              "A folder cannot be moved into itself.");
    EXPECT_EQ(change(member, a, "parentId", boost::json::string(a)).error(),
              "A folder cannot be moved into itself.");
    // C now stands at the top level, outside A and B, which the later steps depend on.
    EXPECT_EQ(change(member, c, "parentId", nullptr).status, 200);
    const std::string file = idOf(upload(member, "f.txt", "x"));
    // The destination exists but is a file, and gets the same answer as a folder that is gone.
    EXPECT_EQ(change(member, c, "parentId", boost::json::string(file)).error(),
              "The destination folder is no longer available.");
    EXPECT_EQ(change(member, c, "parentId", "folder-nowhere").status, 404);

    // Two folders that name each other (as an older store might hold) hang neither the
    // protection walk nor the move check.
    sql("UPDATE team_files SET parent_id = '" + b + "' WHERE id = '" + a + "'");
    EXPECT_EQ(change(member, a, "name", "A2").status, 200);
    // C is not part of the loop, yet the move is refused: the way up from A leads to B and back to
    // A and never reaches the top level.
    EXPECT_EQ(change(member, c, "parentId", boost::json::string(a)).error(),
              "A folder cannot be moved into itself.");
    EXPECT_EQ(remove(owner, a).status, 200);
    // Deleting A removes B as well, since each lies inside the other. C and f.txt remain.
    EXPECT_EQ(call(owner, "GET", "/api/team-files" + pair(owner)).body.at("files").as_array().size(), 2u);
}

TEST_F(TeamFiles, ActorsMustBeTheCaller) {
    // The actor is the member, with the right token, but the uploader's address is the owner's.
    // That mismatch alone has to cause the 403.
    std::vector<std::pair<std::string, std::string>> fields{
        {"workspaceId", kTeamId},         {"token", kMemberToken},      {"uploadedByName", "Ana"},
        {"uploadedByEmail", owner.email}, {"actorEmail", member.email}, {"actorToken", member.personalToken}};
    const Reply forged = send("POST", "/api/team-files", multipart(fields, "f.txt", "x"),
                              {{"X-Brelt-Email", member.email},
                               {"X-Brelt-Token", member.personalToken},
                               {"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    EXPECT_EQ(forged.status, 403);
    // Without the identity the body is never taken.
    const Reply anonymous = send("POST", "/api/team-files", multipart(fields, "f.txt", "x"),
                                 {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    EXPECT_EQ(anonymous.status, 401);
    const std::string id = idOf(upload(owner, "f.txt", "x"));
    // The reverse case: the actor's address is the owner's, while the token and the caller are the
    // member's.
    EXPECT_EQ(call(member, "PATCH", "/api/team-files/" + id,
                   {{"workspaceId", kTeamId},
                    {"token", kMemberToken},
                    {"name", "g.txt"},
                    {"actorEmail", owner.email},
                    {"actorToken", member.personalToken}})
                  .status,
              403);
    // Only the owner's f.txt is stored; neither refused upload left any bytes.
    EXPECT_EQ(storedBlobs(), 1u);
    // Deleting the team removes its stored files.
    ASSERT_EQ(call(owner, "DELETE", "/api/team-workspaces" + pair(owner)).status, 200);
    EXPECT_EQ(storedBlobs(), 0u);
}
