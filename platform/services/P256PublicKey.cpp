/*
 * Wraps an OpenSSL P-256 public key. fromPem parses a PEM public key and refuses any other key
 * type. isValidSignature checks a raw 64-byte ECDSA signature over SHA-256 by re-encoding it as
 * DER for OpenSSL, and x963Representation exports the encoded point bytes. Parsing and a completed
 * verification clear OpenSSL's error queue before returning.
 */
#include "platform/services/P256PublicKey.hpp"

#include <climits>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include "platform/services/OpenSslKeys.hpp"

namespace quorvel {

Expected<P256PublicKey, SigningKeyError> P256PublicKey::fromPem(std::string_view pem) {
    // BIO_new_mem_buf takes an int length, so longer input is refused before the cast.
    if (pem.size() > INT_MAX) return unexpected(SigningKeyError::make(SigningKeyError::Code::notPem));
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                    BIO_free);
    // A failed buffer allocation is handled like text that doesn't parse.
    EVP_PKEY* key = input ? PEM_read_bio_PUBKEY(input.get(), nullptr, nullptr, nullptr) : nullptr;
    ERR_clear_error();
    if (key == nullptr) return unexpected(SigningKeyError::make(SigningKeyError::Code::notPem));
    // Ownership is taken before the type check, so the key is freed when the wrong-type error
    // returns.
    auto owned = openssl::owned(key);
    if (!openssl::isP256(key)) return unexpected(SigningKeyError::make(SigningKeyError::Code::wrongKeyType));
    return P256PublicKey(std::move(owned));
}

bool P256PublicKey::isValidSignature(const std::array<std::uint8_t, 64>& signature, std::string_view message) const {
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> parsed(ECDSA_SIG_new(), ECDSA_SIG_free);
    if (!parsed) return false;
    // The first 32 bytes are r and the last 32 are s, each read as an unsigned big-endian number.
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    // On success ECDSA_SIG_set0 takes ownership of r and s; otherwise both are freed here, and
    // BN_free does nothing for a null pointer.
    if (r == nullptr || s == nullptr || ECDSA_SIG_set0(parsed.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // OpenSSL's verify call takes the DER form, so the raw pair is re-encoded and the encoding is
    // freed by derOwner.
    const int derLength = i2d_ECDSA_SIG(parsed.get(), &der);
    if (derLength <= 0) return false;
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwner(der, [](unsigned char* p) { OPENSSL_free(p); });

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Only a return of 1 counts: a mismatch (0) and an error (negative) both give false.
    const bool valid = context &&
                       EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
                       EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength),
                                        reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    ERR_clear_error();
    return valid;
}

std::string P256PublicKey::x963Representation() const {
    unsigned char* encoded = nullptr;
    const std::size_t length = EVP_PKEY_get1_encoded_public_key(key_.get(), &encoded);
    // An empty string is returned when OpenSSL can't encode the point.
    if (length == 0 || encoded == nullptr) return {};
    std::string point(reinterpret_cast<const char*>(encoded), length);
    OPENSSL_free(encoded);
    return point;
}

}  // namespace quorvel
