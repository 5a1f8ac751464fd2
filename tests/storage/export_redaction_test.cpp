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
        {"https://x.test/path", "https://x.test/path"},
    };
    for (const auto& c : cases) {
        const auto out = redactVimraExportSecrets(boost::json::value(c.in));
        EXPECT_EQ(out.as_string(), c.out) << c.in;
    }
}

TEST(ExportRedaction, LinksTheStrictParserRejectsLoseSecretParametersToo) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"See https://x.test/?token=abc for details", "See https://x.test/? for details"},
        {"https://x.test/a b?access_token=abc&page=2", "https://x.test/a b?page=2"},
        {"https://x.test/{id}?q=1&token=abc", "https://x.test/{id}?q=1"},
        {"https://x.test/a|b?api_key=k1&x=y", "https://x.test/a|b?x=y"},
        {"https://x.test/?token=abc%zz&page=1", "https://x.test/?page=1"},
        {"https://x.test/?token=abc\n", "https://x.test/?\n"},
        {"https://x.test/?token=a|b{c}", "https://x.test/?"},
        {"https://x.test/#access_token=abc&state=2", "https://x.test/#state=2"},
        {"https://x.test/#frag?token=1", "https://x.test/#frag?"},
        {"ftp://x.test/?token=abc;secret=s;mode=a", "ftp://x.test/?mode=a"},
        {"https://x.test/?Pass%77ord=p&SyncToken=t&page=2 then text", "https://x.test/?page=2 then text"},
        {"<a href=\"https://x.test/?q=1&token=abc\">link</a>", "<a href=\"https://x.test/?q=1\">link</a>"},
        {"[doc](https://x.test/?token=abc) and more", "[doc](https://x.test/?) and more"},
        {"a token=abc in plain words", "a token=abc in plain words"},
        {"https://x.test/?tokens=3&page=2 x", "https://x.test/?tokens=3&page=2 x"},
    };
    for (const auto& c : cases) {
        const auto redacted = redactVimraExportSecrets(boost::json::value(c.in));
        EXPECT_EQ(redacted.as_string(), c.out) << c.in;
    }
}

}  // namespace
