/*
 * Computes SHA-256 over bytes fed in pieces through OpenSSL's EVP interface, holding one context
 * for the object's whole life. add extends the digest, hex reports the digest so far without
 * closing the context, and reset starts a new digest on the same context. Any OpenSSL failure
 * throws Failure.
 */
#include "FileDigest.h"

#include "platform/Failure.h"

#include <openssl/evp.h>

namespace quarrymark {

namespace {

// Only a library without SHA-256 (a locked-down configuration) or without memory refuses.
[[noreturn]] void refused()
{
    throw Failure(QStringLiteral("The file's SHA-256 cannot be computed: the system's cryptography library "
                                 "refused to compute it."));
}

void startSha256(EVP_MD_CTX* context)
{
    // reset calls this too, which drops every byte fed before.
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        refused();
}

} // namespace

void FileDigest::Free::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

FileDigest::FileDigest() : m_context(EVP_MD_CTX_new())
{
    // A null context means allocation failed; nothing is initialised then.
    if (!m_context)
        refused();
    startSha256(m_context.get());
}

FileDigest::~FileDigest() = default;

void FileDigest::add(QByteArrayView bytes)
{
    // Empty views make no OpenSSL call at all.
    if (!bytes.isEmpty() && EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size())) != 1)
        refused();
}

void FileDigest::reset()
{
    startSha256(m_context.get());
}

QByteArray FileDigest::hex() const
{
    // Finishing a copy leaves this digest open for more bytes.
    std::unique_ptr<EVP_MD_CTX, Free> copy(EVP_MD_CTX_new());
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1)
        refused();
    // EVP_MAX_MD_SIZE holds any digest; SHA-256 sets length to 32.
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(copy.get(), value, &length) != 1)
        refused();
    // The 32 bytes become 64 lowercase hex characters.
    return QByteArray(reinterpret_cast<const char*>(value), qsizetype(length)).toHex();
}

} // namespace quarrymark
