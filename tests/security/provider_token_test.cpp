#include "host/security/provider_token.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/security/provider_token_check.hpp"
#include "security_test_support.hpp"
#include "support/token_signing_support.hpp"

namespace corvlin::host::security {
namespace {

using test::base64Url;
using test::signedToken;
using Outcome = ProviderTokenOutcome;

constexpr std::string_view keyId = "ABC123DEFG";
constexpr std::string_view teamId = "DEF123GHIJ";
constexpr double issued = 1'780'000'000;
const std::string goodHeader = R"({"alg":"ES256","kid":"ABC123DEFG"})";
const std::string goodClaims = R"({"iss":"DEF123GHIJ","iat":1780000000})";

class ProviderTokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyPem = test::freshKeyPem("P-256");
    key = readPrivateKeyPem(keyPem);
    otherKey = readPrivateKeyPem(test::freshKeyPem("P-256"));
    ASSERT_TRUE(key && otherKey);
  }

  std::string bearer(std::string_view header = goodHeader, std::string_view claims = goodClaims) {
    return "bearer " + signedToken(*key, header, claims);
  }

  ProviderTokenVerifier verifier() {
    auto made =
        ProviderTokenVerifier::fromPem(keyPem, "key.p8", std::string(keyId), std::string(teamId));
    EXPECT_TRUE(made) << made.error();
    return std::move(made).value();
  }

  std::string keyPem;
  KeyHandle key;
  KeyHandle otherKey;
};

TEST(Base64Url, DecodesUnpaddedUrlSafeTextOnly) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", std::string()},
      {"QQ", std::string("A")},
      {"QUI", std::string("AB")},
      {"QUJD", std::string("ABC")},
      {"-_8", std::string("\xfb\xff")},
      {"AAAA", std::string(3, '\0')},
      {"Q", std::nullopt},
      {"QQ==", std::nullopt},
      {"a+b/", std::nullopt},
      {"QU JD", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(decodeBase64Url(text), expected) << text;
  }
}

TEST_F(ProviderTokenTest, AWellFormedTokenIsReadInFull) {
  const std::string token = signedToken(*key, goodHeader, goodClaims);
  const auto read = readProviderToken("  Bearer  " + token + "\t");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->keyId, keyId);
  EXPECT_EQ(read->teamId, teamId);
  EXPECT_EQ(read->issuedAt, issued);
  EXPECT_EQ(read->signingInput, token.substr(0, token.rfind('.')));
  EXPECT_EQ(base64Url(std::string(read->signature.begin(), read->signature.end())),
            token.substr(token.rfind('.') + 1));
}

// Every way a token can be wrong, each with the verdict and the words that explain it.
TEST_F(ProviderTokenTest, EachFaultHasItsVerdict) {
  struct Case {
    std::string name;
    std::optional<std::string> authorization;
    double now;
    Outcome expected;
    std::string detail;  // a part of the verdict's detail
  };
  const std::string good = signedToken(*key, goodHeader, goodClaims);
  const std::string input = good.substr(0, good.rfind('.'));
  const std::string signature = good.substr(good.rfind('.') + 1);
  std::string flipped = signature;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  const auto claimsWith = [](std::string_view iat) {
    return R"({"iss":"DEF123GHIJ","iat":)" + std::string(iat) + "}";
  };
  const std::vector<Case> cases = {
      {"valid", "bearer " + good, issued + 10, Outcome::accepted, ""},
      {"scheme in capitals, spaces around", "  BEARER   " + good + " ", issued, Outcome::accepted,
       ""},
      {"integer iat written as a double", bearer(goodHeader, claimsWith("1780000000.0")), issued,
       Outcome::accepted, ""},
      {"other members ignored",
       bearer(R"({"typ":"JWT","alg":"ES256","kid":"ABC123DEFG"})",
              R"({"iss":"DEF123GHIJ","iat":1780000000,"aud":["x"]})"),
       issued, Outcome::accepted, ""},
      {"absent", std::nullopt, issued, Outcome::missingProviderToken, "no authorization"},
      {"empty", "", issued, Outcome::missingProviderToken, "no authorization"},
      {"basic scheme", "Basic " + good, issued, Outcome::invalidProviderToken, "\"bearer\""},
      {"no scheme", good, issued, Outcome::invalidProviderToken, "\"bearer\""},
      {"scheme alone", "bearer ", issued, Outcome::invalidProviderToken, "\"bearer\""},
      {"two parts", "bearer " + input, issued, Outcome::invalidProviderToken, "three parts"},
      {"four parts", "bearer " + good + ".AAAA", issued, Outcome::invalidProviderToken,
       "three parts"},
      {"header not base64url", "bearer e30!." + input.substr(input.find('.') + 1) + "." + signature,
       issued, Outcome::invalidProviderToken, "header is not base64url"},
      {"padded signature", "bearer " + good + "=", issued, Outcome::invalidProviderToken,
       "signature is not base64url"},
      {"header not JSON", bearer("{\"alg\":\"ES256\""), issued, Outcome::invalidProviderToken,
       "header is not JSON"},
      {"header a list", bearer("[1]"), issued, Outcome::invalidProviderToken,
       "header is not a JSON object"},
      {"header names a member twice", bearer(R"({"alg":"ES256","alg":"ES256","kid":"A"})"), issued,
       Outcome::invalidProviderToken, "header is not JSON"},
      {"alg HS256", bearer(R"({"alg":"HS256","kid":"ABC123DEFG"})"), issued,
       Outcome::invalidProviderToken, "alg is \"HS256\""},
      {"alg none", bearer(R"({"alg":"none","kid":"ABC123DEFG"})"), issued,
       Outcome::invalidProviderToken, "alg is \"none\""},
      // Names are compared as written: the push service takes only "ES256".
      {"alg in lower case", bearer(R"({"alg":"es256","kid":"ABC123DEFG"})"), issued,
       Outcome::invalidProviderToken, "alg is \"es256\", not \"ES256\""},
      {"no alg", bearer(R"({"kid":"ABC123DEFG"})"), issued, Outcome::invalidProviderToken,
       "has no alg"},
      {"no kid", bearer(R"({"alg":"ES256"})"), issued, Outcome::invalidProviderToken, "has no kid"},
      {"kid a number", bearer(R"({"alg":"ES256","kid":7})"), issued, Outcome::invalidProviderToken,
       "kid is not a non-empty string"},
      {"wrong kid", bearer(R"({"alg":"ES256","kid":"ZZZ999"})"), issued,
       Outcome::invalidProviderToken, "kid \"ZZZ999\" is not the key id"},
      {"no iss", bearer(goodHeader, R"({"iat":1780000000})"), issued, Outcome::invalidProviderToken,
       "claims has no iss"},
      {"wrong iss", bearer(goodHeader, R"({"iss":"OTHER","iat":1780000000})"), issued,
       Outcome::invalidProviderToken, "iss \"OTHER\" is not the team id"},
      {"no iat", bearer(goodHeader, R"({"iss":"DEF123GHIJ"})"), issued,
       Outcome::invalidProviderToken, "no iat"},
      {"iat a string", bearer(goodHeader, claimsWith("\"1780000000\"")), issued,
       Outcome::invalidProviderToken, "iat is not a number"},
      {"signature too short", "bearer " + input + "." + signature.substr(0, 84), issued,
       Outcome::invalidProviderToken, "signature is 63 bytes"},
      // The good signature's 64 bytes first, then three more: not an ES256 signature either.
      {"signature too long", "bearer " + input + "." + signature + "AAAA", issued,
       Outcome::invalidProviderToken, "signature is 67 bytes"},
      {"signature altered", "bearer " + input + "." + flipped, issued,
       Outcome::invalidProviderToken, "signature is not the key's"},
      {"signed by another key", "bearer " + signedToken(*otherKey, goodHeader, goodClaims), issued,
       Outcome::invalidProviderToken, "signature is not the key's"},
      {"claims changed after signing",
       "bearer " + input.substr(0, input.find('.') + 1) +
           base64Url(R"({"iss":"DEF123GHIJ","iat":1780009999})") + "." + signature,
       issued, Outcome::invalidProviderToken, "signature is not the key's"},
      {"an hour old", "bearer " + good, issued + 3600, Outcome::accepted, ""},
      {"expired", "bearer " + good, issued + 3601, Outcome::expiredProviderToken,
       "issued 3601 s ago"},
      {"a moment ahead", "bearer " + good, issued - 60, Outcome::accepted, ""},
      {"far ahead", "bearer " + good, issued - 61, Outcome::invalidProviderToken,
       "61 s ahead of the server's clock"},
      {"iat beyond any clock", bearer(goodHeader, claimsWith("1e300")), issued,
       Outcome::invalidProviderToken, "s ahead of the server's clock"},
      {"iat long before any clock", bearer(goodHeader, claimsWith("-1e300")), issued,
       Outcome::expiredProviderToken, "s ago"},
      {"oversized", "bearer " + good + std::string(4096, ' '), issued,
       Outcome::invalidProviderToken, "longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh verifier each time: what one remembers must not decide another case.
    ProviderTokenVerifier checker = verifier();
    const std::optional<std::string_view> header =
        c.authorization ? std::optional<std::string_view>(*c.authorization) : std::nullopt;
    const ProviderTokenCheck verdict = checker.check(header, c.now);
    EXPECT_EQ(verdict.outcome, c.expected) << verdict.detail;
    EXPECT_NE(verdict.detail.find(c.detail), std::string::npos) << verdict.detail;
  }
}

TEST_F(ProviderTokenTest, AVerifiedTokenIsRememberedButItsAgeCheckedEachTime) {
  ProviderTokenVerifier checker = verifier();
  const std::string token = bearer();
  EXPECT_EQ(checker.check(token, issued).outcome, Outcome::accepted);
  EXPECT_EQ(checker.check(token, issued + 100).outcome, Outcome::accepted);
  EXPECT_EQ(checker.signatureChecks(), 1u);
  EXPECT_EQ(checker.check(token, issued + 3601).outcome, Outcome::expiredProviderToken);
  EXPECT_EQ(checker.signatureChecks(), 1u);

  // A token that failed is checked again each time, never remembered as good.
  const std::string forged = "bearer " + signedToken(*otherKey, goodHeader, goodClaims);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(checker.check(forged, issued).outcome, Outcome::invalidProviderToken);
  }
  EXPECT_EQ(checker.signatureChecks(), 3u);
}

TEST_F(ProviderTokenTest, TheOldestRememberedTokenIsForgottenFirst) {
  ProviderTokenVerifier checker = verifier();
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i <= providerTokenCacheSize; ++i) {
    tokens.push_back(bearer(
        goodHeader, R"({"iss":"DEF123GHIJ","iat":)" + std::to_string(1'780'000'000 - i) + "}"));
    ASSERT_EQ(checker.check(tokens.back(), issued).outcome, Outcome::accepted);
  }
  ASSERT_EQ(checker.signatureChecks(), providerTokenCacheSize + 1);
  // The second is still remembered; the first was forgotten to make room for the last.
  EXPECT_EQ(checker.check(tokens[1], issued).outcome, Outcome::accepted);
  EXPECT_EQ(checker.signatureChecks(), providerTokenCacheSize + 1);
  EXPECT_EQ(checker.check(tokens[0], issued).outcome, Outcome::accepted);
  EXPECT_EQ(checker.signatureChecks(), providerTokenCacheSize + 2);
}

TEST_F(ProviderTokenTest, WithoutAKeyOnlyTheFormAndAgeAreChecked) {
  ProviderTokenVerifier checker;
  EXPECT_FALSE(checker.hasKey());
  struct Case {
    std::optional<std::string> authorization;
    double now;
    Outcome expected;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {std::nullopt, issued, Outcome::acceptedWithoutToken, "MissingProviderToken"},
      {"", issued, Outcome::acceptedWithoutToken, "MissingProviderToken"},
      {"bearer " + signedToken(*otherKey, R"({"alg":"ES256","kid":"ANY"})",
                               R"({"iss":"ANYONE","iat":1780000000})"),
       issued, Outcome::accepted, "not checked"},
      {"bearer x.y", issued, Outcome::invalidProviderToken, "three parts"},
      {bearer(R"({"alg":"HS256","kid":"A"})"), issued, Outcome::invalidProviderToken, "HS256"},
      {bearer(), issued + 3601, Outcome::expiredProviderToken, "3601 s ago"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> header =
        c.authorization ? std::optional<std::string_view>(*c.authorization) : std::nullopt;
    const ProviderTokenCheck verdict = checker.check(header, c.now);
    EXPECT_EQ(verdict.outcome, c.expected) << verdict.detail;
    EXPECT_NE(verdict.detail.find(c.detail), std::string::npos) << verdict.detail;
  }
  EXPECT_EQ(checker.signatureChecks(), 0u);
}

TEST(ProviderTokenOutcomes, NameTheReasonsThePushServiceGives) {
  EXPECT_EQ(reasonName(Outcome::accepted), "");
  EXPECT_EQ(reasonName(Outcome::acceptedWithoutToken), "MissingProviderToken");
  EXPECT_EQ(reasonName(Outcome::missingProviderToken), "MissingProviderToken");
  EXPECT_EQ(reasonName(Outcome::invalidProviderToken), "InvalidProviderToken");
  EXPECT_EQ(reasonName(Outcome::expiredProviderToken), "ExpiredProviderToken");
  EXPECT_TRUE(isAccepted(Outcome::acceptedWithoutToken));
  EXPECT_FALSE(isAccepted(Outcome::expiredProviderToken));
}

TEST(ProviderKey, IsLoadedFromAP8FileOrRefusedClearly) {
  const test::ScratchFolder scratch;
  const auto path = scratch.path() / "AuthKey_ABC123DEFG.p8";
  struct Case {
    std::string name;
    std::optional<std::string> contents;  // nullopt: no file
    std::string expected;                 // empty: loads
  };
  const std::vector<Case> cases = {
      {"P-256 key", test::freshKeyPem("P-256"), ""},
      {"no file", std::nullopt, "AuthKey_ABC123DEFG.p8 does not exist"},
      {"not PEM", "MIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg\n", "holds no PEM private key"},
      {"P-384 key", test::freshKeyPem("P-384"), "not an elliptic-curve P-256 key"},
      {"encrypted", test::encryptedKeyPem(),
       "AuthKey_ABC123DEFG.p8 is encrypted with a passphrase, and corvlin-host reads only an "
       "unencrypted key; write one with: openssl pkey -in '"},
      {"damaged", "-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMG\n-----END PRIVATE KEY-----\n",
       "AuthKey_ABC123DEFG.p8 holds a damaged PRIVATE KEY"},
      {"oversized", std::string(70000, '-'), "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.contents) test::writeWhole(path, *c.contents);
    // Downloaded key files are often readable by all: that alone is not refused.
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms(0644),
                                 std::filesystem::perm_options::replace, ignored);
    const auto loaded = ProviderTokenVerifier::load(path, "ABC123DEFG", "DEF123GHIJ");
    if (c.expected.empty()) {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_TRUE(loaded->hasKey());
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_NE(loaded.error().find(c.expected), std::string::npos) << loaded.error();
    }
  }
  const auto noIds = ProviderTokenVerifier::fromPem(test::freshKeyPem("P-256"), "k.p8", "", "T");
  ASSERT_FALSE(noIds);
  EXPECT_NE(noIds.error().find("--key-id"), std::string::npos);
}

}  // namespace
}  // namespace corvlin::host::security
