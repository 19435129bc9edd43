#include "host/security/local_authority.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <thread>
#include <vector>

#include "host/security/secure_files.hpp"
#include "security_test_support.hpp"

namespace corvlin::host::security {
namespace {

namespace fs = std::filesystem;
using test::modeOf;
using test::readWhole;
using test::ScratchFolder;
using test::writeWhole;

constexpr double madeAt = 1'780'000'000;

EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(StateDirectory, FollowsTheBaseDirectoryConvention) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string expected;  // empty: an error
  };
  const std::vector<Case> cases = {
      {{{"XDG_STATE_HOME", "/state"}, {"HOME", "/home/a"}}, "/state/corvlin"},
      {{{"HOME", "/home/a"}}, "/home/a/.local/state/corvlin"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/home/a"}}, "/home/a/.local/state/corvlin"},
      {{{"XDG_STATE_HOME", "relative/state"}, {"HOME", "/home/a"}}, "/home/a/.local/state/corvlin"},
      {{{"XDG_STATE_HOME", "relative"}}, ""},
      {{{"HOME", ""}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const auto folder = stateDirectory(environmentOf(c.environment));
    if (c.expected.empty()) {
      ASSERT_FALSE(folder) << folder->string();
      EXPECT_NE(folder.error().find("--state-dir"), std::string::npos);
    } else {
      ASSERT_TRUE(folder) << folder.error();
      EXPECT_EQ(folder->string(), c.expected);
    }
  }
}

TEST(LocalAuthority, IsMadeOncePrivatelyAndReused) {
  const ScratchFolder scratch;
  const fs::path folder = scratch.path() / "state" / "corvlin";
  const auto first = loadOrCreateAuthority(folder, madeAt);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->certificatePath, folder / "ca.pem");
  EXPECT_EQ(modeOf(scratch.path() / "state"), 0700u);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder / "ca.pem"), 0644u);
  EXPECT_EQ(modeOf(folder / "ca-key.pem"), 0600u);
  EXPECT_EQ(readWhole(folder / "ca.pem"), first->certificatePem);
  EXPECT_EQ(readWhole(folder / "ca-key.pem"), first->privateKeyPem);
  // Only the two files and the lock: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);

  const auto again = loadOrCreateAuthority(folder, madeAt + 86400);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
}

TEST(LocalAuthority, IsACertificateAuthorityForTenYears) {
  const ScratchFolder scratch;
  const auto authority = loadOrCreateAuthority(scratch.path(), madeAt);
  ASSERT_TRUE(authority) << authority.error();
  const auto certificates = test::certificatesOf(authority->certificatePem);
  ASSERT_EQ(certificates.size(), 1u);
  X509& certificate = *certificates.front();
  EXPECT_EQ(X509_check_ca(&certificate), 1);
  EXPECT_EQ(X509_check_issued(&certificate, &certificate), X509_V_OK);
  // keyCertSign and cRLSign only, both marked critical with basicConstraints.
  EXPECT_EQ(X509_get_key_usage(&certificate),
            static_cast<uint32_t>(KU_KEY_CERT_SIGN | KU_CRL_SIGN));
  int critical = 0;
  BASIC_CONSTRAINTS* constraints = static_cast<BASIC_CONSTRAINTS*>(
      X509_get_ext_d2i(&certificate, NID_basic_constraints, &critical, nullptr));
  ASSERT_NE(constraints, nullptr);
  EXPECT_EQ(critical, 1);
  BASIC_CONSTRAINTS_free(constraints);
  EXPECT_NE(X509_get0_subject_key_id(&certificate), nullptr);
  const KeyHandle key = readPrivateKeyPem(authority->privateKeyPem);
  ASSERT_TRUE(key);
  EXPECT_TRUE(isP256Key(*key));
  int days = 0;
  int seconds = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(&certificate),
                           X509_get0_notAfter(&certificate)),
            1);
  EXPECT_GE(days, 3650);
  EXPECT_LE(days, 3660);
  // Two authorities never share a serial number.
  const ScratchFolder other;
  const auto second = loadOrCreateAuthority(other.path(), madeAt);
  ASSERT_TRUE(second);
  EXPECT_NE(ASN1_INTEGER_cmp(
                X509_get0_serialNumber(&certificate),
                X509_get0_serialNumber(test::certificatesOf(second->certificatePem).front().get())),
            0);
}

// Each damage done to a working authority's files, and the words its refusal must contain.
TEST(LocalAuthority, RefusesDamagedOrExposedFiles) {
  struct Case {
    std::string name;
    std::function<void(const fs::path& folder)> damage;
    std::vector<std::string> expected;
  };
  const ScratchFolder donor;
  const auto otherAuthority = loadOrCreateAuthority(donor.path(), madeAt);
  ASSERT_TRUE(otherAuthority);
  const std::vector<Case> cases = {
      {"key readable by the group",
       [](const fs::path& f) { ::chmod((f / "ca-key.pem").c_str(), 0640); },
       {"ca-key.pem can be read by other users; run: chmod 600 '", "/ca-key.pem'"}},
      {"key writable by others",
       [](const fs::path& f) { ::chmod((f / "ca-key.pem").c_str(), 0602); },
       {"ca-key.pem can be written by other users; run: chmod 600 '"}},
      {"certificate not PEM",
       [](const fs::path& f) { writeWhole(f / "ca.pem", "not a certificate\n"); },
       {"ca.pem holds no PEM certificate"}},
      {"certificate cut short",
       [](const fs::path& f) {
         const std::string text = readWhole(f / "ca.pem");
         writeWhole(f / "ca.pem", text.substr(0, text.size() / 2));
       },
       {"ca.pem holds no PEM certificate"}},
      {"key not PEM",
       [](const fs::path& f) { writeWhole(f / "ca-key.pem", "not a key\n"); },
       {"ca-key.pem holds no PEM private key", "to make a new authority"}},
      {"key damaged",
       [](const fs::path& f) {
         writeWhole(f / "ca-key.pem",
                    "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
       },
       {"ca-key.pem holds a damaged PRIVATE KEY: its text cannot be decoded as a key",
        "to make a new authority"}},
      {"key cut short",
       [](const fs::path& f) {
         const std::string text = readWhole(f / "ca-key.pem");
         writeWhole(f / "ca-key.pem", text.substr(0, text.size() / 2));
       },
       {"ca-key.pem holds a damaged PRIVATE KEY"}},
      {"a certificate where the key goes",
       [](const fs::path& f) { writeWhole(f / "ca-key.pem", readWhole(f / "ca.pem")); },
       {"ca-key.pem holds a PEM CERTIFICATE, not a private key"}},
      {"key encrypted",
       [](const fs::path& f) { writeWhole(f / "ca-key.pem", test::encryptedKeyPem()); },
       {"ca-key.pem is encrypted with a passphrase", "openssl pkey -in '",
        "ca-key-unencrypted.pem'"}},
      {"certificate over 64 KiB",
       [](const fs::path& f) {
         writeWhole(f / "ca.pem",
                    readWhole(f / "ca.pem") + std::string(std::size_t{70} * 1024, '\n'));
       },
       {"ca.pem is larger than 65536 bytes"}},
      {"key over 64 KiB",
       [](const fs::path& f) { writeWhole(f / "ca-key.pem", std::string(65537, 'k')); },
       {"ca-key.pem is larger than 65536 bytes"}},
      {"key of another authority",
       [&](const fs::path& f) { writeWhole(f / "ca-key.pem", otherAuthority->privateKeyPem); },
       {"ca-key.pem is not the key of the certificate in", "to make a new authority"}},
      {"certificate without its key",
       [](const fs::path& f) { fs::remove(f / "ca-key.pem"); },
       {"ca.pem has no key beside it", "remove '"}},
      {"certificate is a folder",
       [](const fs::path& f) {
         fs::remove(f / "ca.pem");
         fs::create_directory(f / "ca.pem");
       },
       {"ca.pem is not a regular file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch;
    ASSERT_TRUE(loadOrCreateAuthority(scratch.path(), madeAt));
    c.damage(scratch.path());
    const auto loaded = loadOrCreateAuthority(scratch.path(), madeAt);
    ASSERT_FALSE(loaded);
    for (const std::string& words : c.expected) {
      EXPECT_NE(loaded.error().find(words), std::string::npos) << loaded.error();
    }
    EXPECT_NE(loaded.error().find(scratch.path().string()), std::string::npos) << loaded.error();
  }
}

TEST(LocalAuthority, AKeyLeftWithoutItsCertificateIsReplaced) {
  const ScratchFolder scratch;
  const auto first = loadOrCreateAuthority(scratch.path(), madeAt);
  ASSERT_TRUE(first);
  fs::remove(scratch.path() / "ca.pem");
  const auto second = loadOrCreateAuthority(scratch.path(), madeAt);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(second->privateKeyPem, first->privateKeyPem);
  EXPECT_EQ(readWhole(scratch.path() / "ca-key.pem"), second->privateKeyPem);
}

TEST(LocalAuthority, AFolderThatCannotBeMadeIsNamed) {
  const ScratchFolder scratch;
  writeWhole(scratch.path() / "file", "x");
  const auto loaded = loadOrCreateAuthority(scratch.path() / "file" / "corvlin", madeAt);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find("/file/corvlin"), std::string::npos) << loaded.error();
}

// Servers starting at once on an empty folder: one authority is made, and every one of them
// gets it.
TEST(LocalAuthority, ConcurrentStartsShareOneAuthority) {
  constexpr int processes = 6;
  const ScratchFolder scratch;
  const fs::path folder = scratch.path() / "corvlin";
  std::vector<pid_t> children;
  for (int i = 0; i < processes; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto authority = loadOrCreateAuthority(folder, madeAt);
      if (!authority) ::_exit(1);
      const auto written = writeFileAtomically(scratch.path() / ("seen-" + std::to_string(i)),
                                               authority->certificatePem, 0600);
      ::_exit(written ? 0 : 2);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string kept = readWhole(folder / "ca.pem");
  ASSERT_FALSE(kept.empty());
  for (int i = 0; i < processes; ++i) {
    EXPECT_EQ(readWhole(scratch.path() / ("seen-" + std::to_string(i))), kept) << i;
  }

  // Threads of one process exclude each other as well (the lock is per open file).
  const ScratchFolder threaded;
  std::vector<std::string> seen(processes);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      const auto authority = loadOrCreateAuthority(threaded.path() / "corvlin", madeAt);
      if (authority) seen[i] = authority->certificatePem;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& certificate : seen) {
    EXPECT_EQ(certificate, readWhole(threaded.path() / "corvlin" / "ca.pem"));
  }
}

TEST(TrustHint, NamesTheCertificateForNodeAndCurl) {
  const std::string plain = trustHint("/home/a/.local/state/corvlin/ca.pem");
  EXPECT_NE(plain.find("NODE_EXTRA_CA_CERTS=/home/a/.local/state/corvlin/ca.pem"),
            std::string::npos);
  EXPECT_NE(plain.find("curl --cacert /home/a/.local/state/corvlin/ca.pem"), std::string::npos);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 2);
  // A path a shell would split is quoted.
  const std::string spaced = trustHint("/home/a b/it's/ca.pem");
  EXPECT_NE(spaced.find("--cacert '/home/a b/it'\\''s/ca.pem'"), std::string::npos) << spaced;
}

}  // namespace
}  // namespace corvlin::host::security
