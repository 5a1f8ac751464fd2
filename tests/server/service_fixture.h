/*
 * Tests built on ServiceTest reach a running service in two ways: over HTTP, with each answer
 * turned into a Reply, and through the files the service keeps under dataDir(). The account
 * helpers join the two, posting a sign-up and then taking the code from the mail folder to verify
 * it. startService() has to run before any request because it creates both service_ and client_;
 * SetUp() does this with a default configuration. A request without a response marks the test as
 * failed, while an HTTP error status is left for the caller to judge.
 */
#pragma once

// An in-process service on a free loopback port with a data folder of its own, and a small
// JSON client for it.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/brelt_service.h"
#include "support/temp_app_data.h"

// status stays 0 when no response came, and body stays empty unless the response was a JSON
// object. raw holds the response text in either form, which is why failure messages print it.
struct Reply {
    int status = 0;
    boost::json::object body;
    std::string raw;

    // A missing key and a value that is not a string both give an empty string, so {} and
    // {"token":5} look the same here.
    std::string text(const char* key) const {
        const auto* value = body.if_contains(key);
        return value && value->is_string() ? std::string(value->as_string()) : std::string();
    }
    std::string error() const { return text("error"); }
};

// email holds the trimmed, lower-case address. session is empty after signUpAndVerify() and is
// filled by signedIn().
struct Account {
    std::string email;
    std::string password;
    std::string name;
    std::string session;  // the log-in token
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { startService({}); }

    // A test may call this again to restart with other settings. Host, port, data folder and
    // testRoutes are overwritten whatever config holds; its other settings pass through. Nothing
    // here empties the data folder between two starts.
    void startService(service::ServiceConfig config, bool testRoutes = true) {
        // Destroys the old service before the new one is built. The assignment below alone would
        // construct the new one first, and two services would briefly share one data folder.
        service_.reset();
        config.host = "127.0.0.1";
        config.port = 0;
        config.dataDir = dataDir();
        config.testRoutes = testRoutes;
        service_ = std::make_unique<service::BreltService>(config);
        service_->start();
        // The configured port is 0, so the real one is known only after start(); the client
        // therefore has to be made last.
        client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
        client_->set_read_timeout(30, 0);
    }

    std::filesystem::path dataDir() const {
        return std::filesystem::path(brelt::test::appDataDir().toStdString()) / "service";
    }

    // GET sends no body, and a method other than the four named here goes out as POST.
    Reply send(const std::string& method, const std::string& path, const std::string& body = {},
               httplib::Headers headers = {}) {
        httplib::Result result = method == "GET" ? client_->Get(path, headers)
                                 : method == "DELETE"
                                     ? client_->Delete(path, headers, body, "application/json")
                                 : method == "PATCH" ? client_->Patch(path, headers, body, "application/json")
                                 : method == "PUT"   ? client_->Put(path, headers, body, "application/json")
                                                     : client_->Post(path, headers, body, "application/json");
        Reply reply;
        // ADD_FAILURE() does not stop the test, so the caller goes on with status 0 and its own
        // check for an expected status fails as well.
        if (!result) {
            ADD_FAILURE() << method << " " << path << " failed: " << httplib::to_string(result.error());
            return reply;
        }
        reply.status = result->status;
        reply.raw = result->body;
        // Passing an error code keeps parse() from throwing on a body that is not JSON.
        boost::system::error_code ec;
        auto value = boost::json::parse(result->body, ec);
        if (!ec && value.is_object()) reply.body = value.as_object();
        return reply;
    }

    Reply post(const std::string& path, const boost::json::object& body, httplib::Headers headers = {}) {
        return send("POST", path, boost::json::serialize(body), std::move(headers));
    }

    static httplib::Headers bearer(const std::string& token) {
        return {{"Authorization", "Bearer " + token}};
    }

    static httplib::Headers identity(const std::string& email, const std::string& token) {
        return {{"X-Brelt-Email", email}, {"X-Brelt-Token", token}};
    }

    // The code of the newest mail to `email`, read from the service's mail folder.
    std::string latestCode(const std::string& email) const {
        // The newest mail is the one with the greatest file name as text, because
        // directory_iterator promises no order. This needs names that sort in the order of
        // writing: "0010.json" beats "0002.json", but "10.json" would lose to "2.json". Without a
        // mail to the address the result is empty.
        std::string newest;
        std::string code;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir() / "mail")) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto message = boost::json::parse(content).as_object();
            // The comparison is exact, so callers pass the address in the form the service writes
            // into its mails.
            if (message.at("to").as_string() != email) continue;
            if (entry.path().filename().string() > newest) {
                newest = entry.path().filename().string();
                code = std::string(message.at("code").as_string());
            }
        }
        return code;
    }

    Account signUpAndVerify(const std::string& email, const std::string& password = "correct horse",
                            const std::string& name = "Ana Lopez") {
        // EXPECT is needed here since a failed ASSERT returns without a value, which a function
        // returning Account cannot do.
        EXPECT_EQ(post("/api/auth/signup", {{"name", name}, {"email", email}, {"password", password}}).status,
                  200);
        // The sign-up sends the address as the test wrote it; the code lookup and the verification
        // use the normalised form.
        const auto key = normalised(email);
        const Reply verified = post("/api/auth/verify-email", {{"email", key}, {"code", latestCode(key)}});
        EXPECT_EQ(verified.status, 200) << verified.raw;
        return Account{key, password, name, {}};
    }

    Account signedIn(const std::string& email, const std::string& password = "correct horse") {
        Account account = signUpAndVerify(email, password);
        const Reply login = post("/api/auth/login", {{"email", account.email}, {"password", password}});
        EXPECT_EQ(login.status, 200) << login.raw;
        account.session = login.text("token");
        return account;
    }

    static std::string normalised(std::string email) {
        const auto begin = email.find_first_not_of(" \t");
        const auto end = email.find_last_not_of(" \t");
        email = begin == std::string::npos ? std::string() : email.substr(begin, end - begin + 1);
        for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return email;
    }

    // Runs one statement on the service's database file, as an operator or a later release
    // might, to set up states the endpoints do not reach by themselves.
    void sql(const std::string& statement) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dataDir() / "service.sqlite3").c_str(), &db), SQLITE_OK);
        // The running service may hold a lock on the same file, so the statement waits up to five
        // seconds before it gives up as busy.
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
        // The text is copied before sqlite3_free() releases it, and the connection is closed
        // before the assertion, which would leave the function early on failure.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // Every value of every row the query gives, one per line.
    std::string sqlValues(const std::string& query) const {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open_v2((dataDir() / "service.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            ADD_FAILURE() << "The service database could not be opened.";
            // SQLite can hand out a connection even when opening fails, and it still has to be
            // closed.
            sqlite3_close(db);
            return out;
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(
            db, query.c_str(),
            [](void* sink, int columns, char** values, char**) {
                auto& text = *static_cast<std::string*>(sink);
                // A row with 1 and NULL adds "1\nNULL\n", and a query without rows leaves the
                // result empty, so tests can tell the two apart.
                for (int i = 0; i < columns; ++i) text += std::string(values[i] ? values[i] : "NULL") + "\n";
                return 0;
            },
            &out, nullptr);
        sqlite3_close(db);
        return out;
    }

    // Members are destroyed in reverse order, so the client goes before the service it talks to.
    std::unique_ptr<service::BreltService> service_;
    std::unique_ptr<httplib::Client> client_;
};
