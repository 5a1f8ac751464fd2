#include "storage_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportRedaction, SecretLikeKeyRule) {
    const struct {
        const char* key;
        bool secret;
    } cases[] = {
        {"token", true},         {"memberToken", true},   {"syncToken", true},   {"Authorization", true},
        {"salt", true},          {"api_key", true},       {"API-Key", true},     {"newPasswordHint", true},
        {"client_SECRET", true}, {"refresh-token", true}, {"tokenCount", false}, {"tokens", false},
        {"salty", false},        {"secretary", false},    {"--__", false},       {"", false},
        {"name", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExportSecretKey(c.key), c.secret) << c.key;
}

TEST(ExportRedaction, DropsSecretKeysAtAnyDepthAndKeepsEverythingElse) {
    const auto input = boost::json::parse(R"({
        "teams": [{"id": "t1", "token": "T", "members": [{"memberToken": "M", "name": "Ada"}],
                   "jobs": [{"syncToken": "S", "title": "Audit"}]}],
        "nested": {"Authorization": "Bearer x", "salt": "s", "Api_Key": "k", "x-api-key": "kept", "count": 3,
                   "flag": false, "none": null, "empty": [], "obj": {}},
        "list": [[{"password": "p", "keep": 2}]]
    })");
    const auto copy = input;
    const auto output = redactVimraExportSecrets(input);
    EXPECT_EQ(
        boost::json::serialize(output),
        R"({"teams":[{"id":"t1","members":[{"name":"Ada"}],"jobs":[{"title":"Audit"}]}],)"
        R"("nested":{"x-api-key":"kept","count":3,"flag":false,"none":null,"empty":[],"obj":{}},"list":[[{"keep":2}]]})");
    EXPECT_EQ(input, copy);
}

TEST(ExportRedaction, WholeLinksLoseSecretParameters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://x.test/p?access_token=abc&page=2#top", "https://x.test/p?page=2#top"},
        {"http://x.test/?token=abc", "http://x.test/?"},
        {"https://x.test/?a=1&a=2&Password=z&q=hello%20world&flag=",
         "https://x.test/?a=1&a=2&q=hello+world&flag"},
        {"ftp://x.test/?token=abc", "ftp://x.test/?token=abc"},
        {"See https://x.test/?token=abc for details", "See https://x.test/?token=abc for details"},
        {"https://x.test/path", "https://x.test/path"},
        {"https://x.test/#frag?token=1", "https://x.test/#frag?token=1"},
    };
    for (const auto& c : cases) {
        const auto out = redactVimraExportSecrets(boost::json::value(c.in));
        EXPECT_EQ(out.as_string(), c.out) << c.in;
    }
}

}  // namespace
