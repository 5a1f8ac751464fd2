#include <gtest/gtest.h>

#include <sodium.h>

#include <regex>
#include <string>

#include "service/identity_kdf.h"

using namespace identity_kdf;

TEST(IdentityKdf, NormaliseEmailTrimsBlanksAndLowerCasesLetters) {
    EXPECT_EQ(normaliseEmail("  Ana.Lopez@Example.COM \t\n"), "ana.lopez@example.com");
    EXPECT_EQ(normaliseEmail(""), "");
    EXPECT_EQ(normaliseEmail("   "), "");
    EXPECT_EQ(normaliseEmail("a b@x"), "a b@x");
}

TEST(IdentityKdf, TokenIsStableAcrossDevicesAndSensitiveToEveryPasswordByte) {
    const std::string token = derivePersonalToken("ana@example.com", "correct horse");
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}")));
    // Same account key, same password: same token, whatever the case or blanks of the e-mail.
    EXPECT_EQ(derivePersonalToken("  ANA@Example.com ", "correct horse"), token);
    // The password is taken exactly as typed.
    EXPECT_NE(derivePersonalToken("ana@example.com", "correct horse "), token);
    EXPECT_NE(derivePersonalToken("ana@example.com", "Correct horse"), token);
    // The e-mail salts the hash: two accounts with one password get different tokens.
    EXPECT_NE(derivePersonalToken("bob@example.com", "correct horse"), token);
}

TEST(IdentityKdf, DerivationIsPinnedSoStoredIdentitiesKeepWorking) {
    // Computed once; a change here means every signed-in device gets a new identity.
    const std::string token = derivePersonalToken("ana@example.com", "correct horse");
    const std::string suffix = personalCodeSuffix("ana@example.com");
    EXPECT_EQ(token, "0ccb39ee35a13d8e63eb844f32bdd8267752602f8c227e6e3ef0b7b57c2f4a68");
    EXPECT_EQ(suffix, "PQBA4M89");
}

TEST(IdentityKdf, SuffixComesFromTheAccountKeyAloneThroughTheCodeAlphabet) {
    const std::string suffix = personalCodeSuffix("ana@example.com");
    ASSERT_EQ(suffix.size(), 8u);
    EXPECT_TRUE(std::regex_match(suffix, std::regex("[ABCDEFGHJKLMNPQRSTUVWXYZ2-9]{8}")));
    EXPECT_EQ(personalCodeSuffix(" Ana@EXAMPLE.com"), suffix);
    EXPECT_NE(personalCodeSuffix("bob@example.com"), suffix);

    // Recompute from the documented digest input, independently of the implementation.
    ASSERT_GE(sodium_init(), 0);
    std::string input(kDomainLabel);
    input.push_back('\0');
    input += "ana@example.com";
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    std::string expected;
    for (int i = 0; i < 8; ++i) expected.push_back(kCodeAlphabet[digest[i] % 32]);
    EXPECT_EQ(suffix, expected);
    EXPECT_EQ(kDomainLabel.size(), 20u);
}

TEST(IdentityKdf, CodeNamePartAndFullCode) {
    struct Case {
        const char* name;
        const char* part;
    };
    const Case cases[] = {
        {"Local Workspace", "LOCAL"},
        {"Unit 7", "UNIT7"},
        {"ab", "AB"},
        {"\xce\x91\xce\xb8\xce\xb7\xce\xbd\xce\xac", "USER"},
        {"", "USER"},
        {"--", "USER"},
        {"o'brien-smith", "OBRIE"},
    };
    for (const auto& c : cases) EXPECT_EQ(personalCodeNamePart(c.name), c.part) << c.name;
    EXPECT_EQ(derivedPersonalCode("Unit 7", "ana@example.com"),
              "QDU-UNIT7-" + personalCodeSuffix("ana@example.com"));
}
