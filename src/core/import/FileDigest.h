#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_md_ctx_st;

namespace quarrymark {

// The SHA-256 of a file's bytes, added piece by piece as they are read. The run report records it, and a
// resumed run compares it with the file it finds. It is computed by the system's cryptography library, which
// uses the processor's own SHA instructions where it has them: on the pass that reads every byte before an
// import it costs about a seventh of what a portable implementation takes.
class FileDigest
{
public:
    FileDigest();
    ~FileDigest();
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    void add(QByteArrayView bytes);
    // Starts again with no bytes.
    void reset();
    // The digest of the bytes added so far, as 64 lower-case hexadecimal digits; more can still be added.
    QByteArray hex() const;

private:
    struct Free
    {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
};

} // namespace quarrymark
