#include "host/security/openssl_handles.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>

#include "host/security/secure_files.hpp"

namespace corvlin::host::security {

namespace {

// Refuses every passphrase request, so that reading an encrypted key fails instead of
// prompting on the terminal.
int noPassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*data*/) { return -1; }

BioHandle readOnlyMemory(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return BioHandle(nullptr);
  return BioHandle(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string drain(BIO& bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(&bio, &data);
  if (size <= 0 || data == nullptr) return {};
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

std::string cryptoReason() {
  unsigned long last = 0;
  while (const unsigned long code = ERR_get_error()) last = code;
  if (last == 0) return "unknown";
  const char* reason = ERR_reason_error_string(last);
  return reason != nullptr ? std::string(reason) : "error " + std::to_string(last);
}

KeyHandle readPrivateKeyPem(std::string_view pem) {
  const BioHandle bio = readOnlyMemory(pem);
  if (!bio) return KeyHandle(nullptr);
  return KeyHandle(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
}

std::string unreadableKeyMessage(std::string_view pem, const std::string& path) {
  // libcrypto's reason for a key it cannot read is no help here ("unsupported"): the text says.
  cryptoReason();
  if (pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos ||
      pem.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos) {
    const std::filesystem::path named(path);
    const std::filesystem::path plain =
        named.parent_path() / (named.stem().string() + "-unencrypted" + named.extension().string());
    return path +
           " is encrypted with a passphrase, and corvlin-host reads only an unencrypted key; "
           "write one with: openssl pkey -in " +
           shellQuoted(path) + " -out " + shellQuoted(plain.string());
  }
  const std::string_view begin = "-----BEGIN ";
  const std::size_t start = pem.find(begin);
  if (start == std::string_view::npos) {
    return path + " holds no PEM private key (a key file begins with -----BEGIN PRIVATE KEY-----)";
  }
  const std::size_t labelStart = start + begin.size();
  const std::size_t labelEnd = pem.find("-----", labelStart);
  const std::string label(
      pem.substr(labelStart, labelEnd == std::string_view::npos ? 0 : labelEnd - labelStart));
  if (label.find("PRIVATE KEY") == std::string::npos) {
    return path + " holds a PEM " + (label.empty() ? std::string("block") : label) +
           ", not a private key (a key file begins with -----BEGIN PRIVATE KEY-----)";
  }
  return path + " holds a damaged " + label +
         ": its text cannot be decoded as a key (cut short, or changed)";
}

CertificateHandle readCertificatePem(std::string_view pem) {
  const BioHandle bio = readOnlyMemory(pem);
  if (!bio) return CertificateHandle(nullptr);
  return CertificateHandle(PEM_read_bio_X509(bio.get(), nullptr, noPassphrase, nullptr));
}

std::string certificatePem(X509& certificate) {
  const BioHandle bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), &certificate) != 1) return {};
  return drain(*bio);
}

std::string privateKeyPem(EVP_PKEY& key) {
  const BioHandle bio(BIO_new(BIO_s_mem()));
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), &key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  return drain(*bio);
}

KeyHandle generateP256Key() { return KeyHandle(EVP_EC_gen("P-256")); }

bool isP256Key(const EVP_PKEY& key) {
  if (EVP_PKEY_is_a(&key, "EC") != 1) return false;
  std::array<char, 64> group{};
  std::size_t length = 0;
  if (EVP_PKEY_get_group_name(&key, group.data(), group.size(), &length) != 1) return false;
  const std::string_view name(group.data(), length);
  return name == "prime256v1" || name == "P-256" || name == "secp256r1";
}

}  // namespace corvlin::host::security
