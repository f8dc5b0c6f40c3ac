#include "ByteSource.h"

#include "platform/Failure.h"

#include <QScopeGuard>

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarrymark {

// One compressed stream format, decoded a piece at a time. Each decoder reads every member (gzip, bzip2),
// frame (zstd) or stream (xz) that follows another.
class StreamDecoder
{
public:
    enum class State {
        More,           // give more input, or more room for output
        MemberEnd,      // a member ended cleanly; another may follow
        ChecksumFailed, // a member's data all came out, but its checksum does not match them
        Failed,         // damage or a refusal: fault and detail say which
    };

    virtual ~StreamDecoder() = default;
    // Decodes from `in` into `out`; consumed and produced tell how much of each was used. lastInput says that no
    // input follows what is given.
    virtual State decode(const char* in, size_t inSize, size_t& consumed, char* out, size_t outSize, size_t& produced,
                         bool lastInput) = 0;
    // Makes ready for the next member, after MemberEnd or ChecksumFailed.
    virtual void nextMember() {}
    // After ChecksumFailed: the bytes of the member's end still to be passed over before the next member.
    virtual size_t bytesAfterChecksum() const { return 0; }

    SourceFault fault = SourceFault::Damaged;
    QString detail;

protected:
    State failed(SourceFault why, QString words)
    {
        fault = why;
        detail = std::move(words);
        return State::Failed;
    }
};

namespace {

// Pieces are bounded so that they fit the decoders' 32-bit counts.
constexpr size_t kLargestPiece = size_t(1) << 30;

class GzipDecoder : public StreamDecoder
{
public:
    GzipDecoder()
    {
        // 16 + the largest window: gzip members only, with their header and trailer checked.
        if (inflateInit2(&m_zlib, 16 + MAX_WBITS) != Z_OK)
            throw Failure(QStringLiteral("Could not start the gzip decoder."));
    }
    ~GzipDecoder() override { inflateEnd(&m_zlib); }

    State decode(const char* in, size_t inSize, size_t& consumed, char* out, size_t outSize, size_t& produced,
                 bool) override
    {
        inSize = std::min(inSize, kLargestPiece);
        outSize = std::min(outSize, kLargestPiece);
        m_zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        m_zlib.avail_in = uInt(inSize);
        m_zlib.next_out = reinterpret_cast<Bytef*>(out);
        m_zlib.avail_out = uInt(outSize);
        const int result = inflate(&m_zlib, Z_NO_FLUSH);
        consumed = inSize - m_zlib.avail_in;
        produced = outSize - m_zlib.avail_out;
        switch (result) {
        case Z_STREAM_END:
            return State::MemberEnd;
        case Z_OK:
        case Z_BUF_ERROR:
            return State::More;
        case Z_DATA_ERROR: {
            const QString words = m_zlib.msg ? QString::fromLatin1(m_zlib.msg) : QStringLiteral("corrupt data");
            // The trailer's CRC-32, then its length: the member's data have all come out by then.
            m_lengthLeft = words == QLatin1String("incorrect data check") ? 4 : 0;
            if (m_lengthLeft > 0 || words == QLatin1String("incorrect length check")) {
                detail = words;
                return State::ChecksumFailed;
            }
            return failed(SourceFault::Damaged, words);
        }
        case Z_MEM_ERROR:
            return failed(SourceFault::Damaged, QStringLiteral("out of memory"));
        default:
            return failed(SourceFault::Damaged, QStringLiteral("gzip error %1").arg(result));
        }
    }

    void nextMember() override { inflateReset(&m_zlib); }
    // A failed CRC-32 leaves the length after it unread.
    size_t bytesAfterChecksum() const override { return m_lengthLeft; }

private:
    z_stream m_zlib{};
    size_t m_lengthLeft = 0;
};

class ZstdDecoder : public StreamDecoder
{
public:
    ZstdDecoder() : m_context(ZSTD_createDCtx())
    {
        if (!m_context)
            throw Failure(QStringLiteral("Could not start the zstd decoder."));
        // A window above the limit is refused at its frame's header, before it is allocated.
        int windowLog = 0;
        while ((quint64(1) << (windowLog + 1)) <= kDecoderMemoryLimit)
            ++windowLog;
        ZSTD_DCtx_setParameter(m_context, ZSTD_d_windowLogMax, windowLog);
    }
    ~ZstdDecoder() override { ZSTD_freeDCtx(m_context); }

    State decode(const char* in, size_t inSize, size_t& consumed, char* out, size_t outSize, size_t& produced,
                 bool) override
    {
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        const size_t result = ZSTD_decompressStream(m_context, &output, &input);
        consumed = input.pos;
        produced = output.pos;
        if (ZSTD_isError(result)) {
            if (ZSTD_getErrorCode(result) == ZSTD_error_frameParameter_windowTooLarge)
                return failed(SourceFault::TooMuchMemory, QStringLiteral("its zstd window is too large"));
            return failed(SourceFault::Damaged, QString::fromLatin1(ZSTD_getErrorName(result)));
        }
        // 0: a frame is complete and all its bytes given; the next frame, if any, starts with the next call.
        return result == 0 ? State::MemberEnd : State::More;
    }

private:
    ZSTD_DCtx* m_context;
};

class XzDecoder : public StreamDecoder
{
public:
    XzDecoder()
    {
        // Every stream that follows another is read; the memory limit is checked at each block's header.
        if (lzma_stream_decoder(&m_lzma, kDecoderMemoryLimit, LZMA_CONCATENATED) != LZMA_OK)
            throw Failure(QStringLiteral("Could not start the xz decoder."));
    }
    ~XzDecoder() override { lzma_end(&m_lzma); }

    State decode(const char* in, size_t inSize, size_t& consumed, char* out, size_t outSize, size_t& produced,
                 bool lastInput) override
    {
        m_lzma.next_in = reinterpret_cast<const uint8_t*>(in);
        m_lzma.avail_in = inSize;
        m_lzma.next_out = reinterpret_cast<uint8_t*>(out);
        m_lzma.avail_out = outSize;
        const lzma_ret result = lzma_code(&m_lzma, lastInput ? LZMA_FINISH : LZMA_RUN);
        consumed = inSize - m_lzma.avail_in;
        produced = outSize - m_lzma.avail_out;
        switch (result) {
        case LZMA_STREAM_END:
            return State::MemberEnd;
        case LZMA_OK:
        case LZMA_BUF_ERROR:
            return State::More;
        case LZMA_MEMLIMIT_ERROR:
            return failed(SourceFault::TooMuchMemory, QStringLiteral("its xz dictionary is too large"));
        case LZMA_FORMAT_ERROR:
            return failed(SourceFault::Damaged, QStringLiteral("not in the xz format"));
        case LZMA_OPTIONS_ERROR:
            return failed(SourceFault::Damaged, QStringLiteral("unsupported xz options"));
        case LZMA_MEM_ERROR:
            return failed(SourceFault::Damaged, QStringLiteral("out of memory"));
        default:
            return failed(SourceFault::Damaged, QStringLiteral("corrupt data"));
        }
    }

private:
    lzma_stream m_lzma = LZMA_STREAM_INIT;
};

class Bzip2Decoder : public StreamDecoder
{
public:
    Bzip2Decoder() { start(); }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&m_bzip); }

    State decode(const char* in, size_t inSize, size_t& consumed, char* out, size_t outSize, size_t& produced,
                 bool) override
    {
        inSize = std::min(inSize, kLargestPiece);
        outSize = std::min(outSize, kLargestPiece);
        m_bzip.next_in = const_cast<char*>(in);
        m_bzip.avail_in = unsigned(inSize);
        m_bzip.next_out = out;
        m_bzip.avail_out = unsigned(outSize);
        const int result = BZ2_bzDecompress(&m_bzip);
        consumed = inSize - m_bzip.avail_in;
        produced = outSize - m_bzip.avail_out;
        switch (result) {
        case BZ_STREAM_END:
            return State::MemberEnd;
        case BZ_OK:
            return State::More;
        case BZ_DATA_ERROR_MAGIC:
            return failed(SourceFault::Damaged, QStringLiteral("not in the bzip2 format"));
        case BZ_MEM_ERROR:
            return failed(SourceFault::Damaged, QStringLiteral("out of memory"));
        default:
            return failed(SourceFault::Damaged, QStringLiteral("corrupt data"));
        }
    }

    void nextMember() override
    {
        BZ2_bzDecompressEnd(&m_bzip);
        start();
    }

private:
    void start()
    {
        m_bzip = bz_stream{};
        if (BZ2_bzDecompressInit(&m_bzip, 0, 0) != BZ_OK)
            throw Failure(QStringLiteral("Could not start the bzip2 decoder."));
    }

    bz_stream m_bzip{};
};

std::unique_ptr<StreamDecoder> makeDecoder(FileSignature compression)
{
    switch (compression) {
    case FileSignature::Gzip:
        return std::make_unique<GzipDecoder>();
    case FileSignature::Zstd:
        return std::make_unique<ZstdDecoder>();
    case FileSignature::Xz:
        return std::make_unique<XzDecoder>();
    case FileSignature::Bzip2:
        return std::make_unique<Bzip2Decoder>();
    case FileSignature::Zip:
    case FileSignature::NulBytes:
    case FileSignature::Text:
        break;
    }
    return nullptr;
}

QString compressionName(FileSignature compression)
{
    switch (compression) {
    case FileSignature::Gzip:
        return QStringLiteral("gzip");
    case FileSignature::Zstd:
        return QStringLiteral("zstd");
    case FileSignature::Xz:
        return QStringLiteral("xz");
    case FileSignature::Bzip2:
        return QStringLiteral("bzip2");
    case FileSignature::Zip:
    case FileSignature::NulBytes:
    case FileSignature::Text:
        break;
    }
    return QString();
}

// A tar header is 512 bytes; "ustar" at 257 marks the POSIX and GNU forms.
constexpr qsizetype kHeadBytes = 512;

bool isTar(QByteArrayView head)
{
    return head.size() >= kHeadBytes && head.sliced(257, 5) == QByteArrayView("ustar");
}

bool isZip(QByteArrayView head)
{
    return head.startsWith(QByteArrayView("PK\x03\x04", 4)) || head.startsWith(QByteArrayView("PK\x05\x06", 4));
}

// An archive member's name, for a message only.
QString memberName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char* name = archive_entry_pathname(entry);
    return name ? QString::fromLocal8Bit(name) : QStringLiteral("?");
}

// How many names a message lists before it counts the rest.
constexpr qsizetype kNamesShown = 10;

} // namespace

struct ArchiveCallbacks
{
    static la_ssize_t read(struct archive*, void* self, const void** buffer)
    {
        return la_ssize_t(static_cast<ByteSource*>(self)->archiveInput(buffer));
    }
};

ByteSource::ByteSource(QString path) : m_path(std::move(path)) {}

ByteSource::~ByteSource()
{
    closeChain();
}

void ByteSource::open()
{
    close();
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Could not open the file %1: %2").arg(m_path, m_file.errorString()));
    // Closed again on a failure, which fault() still tells.
    auto closeUnlessOpened = qScopeGuard([this] { close(); });
    m_fileSize = m_file.size();
    m_fault = SourceFault::None;
    m_faultDetail.clear();
    m_checksumFailed = false;
    m_digest.reset();
    m_digested = 0;
    const FileSignature start = judgeFileStart(m_file.peek(16));
    m_compression = makeDecoder(start) ? start : FileSignature::Text;
    openChain();
    closeUnlessOpened.dismiss();
}

void ByteSource::close()
{
    closeChain();
    m_file.close();
}

void ByteSource::closeChain()
{
    if (m_archive) {
        archive_read_free(m_archive);
        m_archive = nullptr;
    }
    m_stream.reset();
    m_container = Container::None;
    m_input.clear();
    m_inputPosition = 0;
    m_head.clear();
    m_headPosition = 0;
    m_position = 0;
    m_history.clear();
    m_historyEnd = 0;
}

void ByteSource::openChain()
{
    closeChain();
    m_fault = SourceFault::None;
    m_faultDetail.clear();
    m_fileEnded = false;
    m_streamEnded = false;
    m_memberEnded = false;
    if (!m_file.seek(0))
        throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, m_file.errorString()));
    m_stream = makeDecoder(m_compression);
    // The first bytes say whether an archive follows. A plain file's are looked at where they are; a decoded
    // file's are kept and given first.
    QByteArray head;
    if (m_stream) {
        m_head.resize(kHeadBytes);
        qint64 got = 0;
        try {
            while (got < kHeadBytes) {
                const qint64 n = readStream(m_head.data() + got, kHeadBytes - got);
                if (n == 0)
                    break;
                got += n;
            }
        } catch (const Failure&) {
            // Not a guard: damage this early is met again by the first read; a refusal ends here.
            if (m_fault != SourceFault::Damaged)
                throw;
        }
        m_head.truncate(got);
        head = m_head;
    } else {
        head = m_file.peek(kHeadBytes);
    }
    if (isZip(head))
        m_container = Container::Zip;
    else if (isTar(head))
        m_container = Container::Tar;
    if (m_container != Container::None)
        startArchive();
}

void ByteSource::startArchive()
{
    m_archive = archive_read_new();
    if (!m_archive)
        throw Failure(QStringLiteral("Could not start the archive reader."));
    if (m_container == Container::Zip)
        archive_read_support_format_zip_streamable(m_archive);
    else
        archive_read_support_format_tar(m_archive);
    if (archive_read_open(m_archive, this, nullptr, &ArchiveCallbacks::read, nullptr) != ARCHIVE_OK) {
        if (m_fault != SourceFault::None)
            throwFault();
        fail(SourceFault::Damaged, QString::fromUtf8(archive_error_string(m_archive)));
    }
    m_memberEnded = !firstArchiveFile();
}

bool ByteSource::firstArchiveFile()
{
    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(m_archive, &entry);
        if (result == ARCHIVE_EOF)
            return false;
        if (result < ARCHIVE_WARN) {
            if (m_fault != SourceFault::None)
                throwFault();
            fail(SourceFault::Damaged, QString::fromUtf8(archive_error_string(m_archive)));
        }
        // Folders and links hold no text.
        if (archive_entry_filetype(entry) == AE_IFREG) {
            m_memberName = memberName(entry);
            return true;
        }
    }
}

void ByteSource::checkNoOtherFile()
{
    QStringList names{m_memberName};
    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(m_archive, &entry);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN) {
            if (m_fault != SourceFault::None)
                throwFault();
            fail(SourceFault::Damaged, QString::fromUtf8(archive_error_string(m_archive)));
        }
        if (archive_entry_filetype(entry) == AE_IFREG)
            names.append(memberName(entry));
    }
    if (names.size() < 2)
        return;
    QStringList shown = names.mid(0, kNamesShown);
    if (names.size() > kNamesShown)
        shown.append(QStringLiteral("and %1 more").arg(names.size() - kNamesShown));
    fail(SourceFault::SeveralFiles, shown.join(QStringLiteral(", ")));
}

qint64 ByteSource::archiveInput(const void** buffer)
{
    if (m_headPosition < m_head.size()) {
        *buffer = m_head.constData() + m_headPosition;
        const qint64 size = m_head.size() - m_headPosition;
        m_headPosition = m_head.size();
        return size;
    }
    try {
        m_archivePiece.resize(qsizetype(m_fileChunk));
        const qint64 got = readStream(m_archivePiece.data(), m_archivePiece.size());
        *buffer = m_archivePiece.constData();
        return got;
    } catch (const Failure& failure) {
        // Not a guard: an exception must not cross the archive reader's C code; the fault is kept and rethrown
        // once the archive reader has returned.
        if (m_fault == SourceFault::None) {
            m_fault = SourceFault::Damaged;
            m_faultDetail = failure.description();
        }
        archive_set_error(m_archive, EIO, "%s", failure.what());
        return -1;
    }
}

bool ByteSource::refillInput()
{
    if (m_inputPosition > 0) {
        m_input.remove(0, m_inputPosition);
        m_inputPosition = 0;
    }
    const qsizetype held = m_input.size();
    m_input.resize(held + qsizetype(m_fileChunk));
    const qint64 at = m_file.pos();
    const qint64 got = m_file.read(m_input.data() + held, m_fileChunk);
    if (got < 0)
        throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, m_file.errorString()));
    digest(at, m_input.constData() + held, got);
    m_input.resize(held + qsizetype(got));
    if (got == 0 || m_file.atEnd())
        m_fileEnded = true;
    return got > 0;
}

qint64 ByteSource::readFile(char* data, qint64 max)
{
    const qint64 at = m_file.pos();
    const qint64 got = m_file.read(data, max);
    if (got < 0)
        throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, m_file.errorString()));
    digest(at, data, got);
    return got;
}

void ByteSource::digest(qint64 at, const char* data, qint64 size)
{
    // Only bytes that continue the digest count: a read again after a seek back adds what lies past it.
    if (at > m_digested || at + size <= m_digested)
        return;
    const qint64 skip = m_digested - at;
    m_digest.add(QByteArrayView(data + skip, qsizetype(size - skip)));
    m_digested = at + size;
}

QByteArray ByteSource::fileDigest() const
{
    if (m_digested != m_fileSize)
        return {};
    return m_digest.hex();
}

qint64 ByteSource::readStream(char* data, qint64 max)
{
    if (!m_stream)
        return readFile(data, max);
    if (m_fault != SourceFault::None)
        throwFault();
    for (;;) {
        if (m_streamEnded || max <= 0)
            return 0;
        if (m_inputPosition == m_input.size() && !m_fileEnded)
            refillInput();
        size_t consumed = 0;
        size_t produced = 0;
        const StreamDecoder::State state =
            m_stream->decode(m_input.constData() + m_inputPosition, size_t(m_input.size() - m_inputPosition), consumed,
                             data, size_t(max), produced, m_fileEnded);
        m_inputPosition += qsizetype(consumed);
        switch (state) {
        case StreamDecoder::State::Failed:
            // The bytes before the damage are given first; the next read says what happened.
            m_fault = m_stream->fault;
            m_faultDetail = m_stream->detail;
            if (produced > 0)
                return qint64(produced);
            throwFault();
        case StreamDecoder::State::ChecksumFailed:
            m_checksumFailed = true;
            m_faultDetail = m_stream->detail;
            for (size_t left = m_stream->bytesAfterChecksum(); left > 0;) {
                if (m_inputPosition == m_input.size() && (m_fileEnded || !refillInput()))
                    break;
                const size_t passed = std::min(left, size_t(m_input.size() - m_inputPosition));
                m_inputPosition += qsizetype(passed);
                left -= passed;
            }
            [[fallthrough]];
        case StreamDecoder::State::MemberEnd:
            if (m_inputPosition == m_input.size() && !m_fileEnded)
                refillInput();
            if (m_inputPosition == m_input.size())
                m_streamEnded = true;
            else
                m_stream->nextMember();
            break;
        case StreamDecoder::State::More:
            if (produced == 0 && consumed == 0) {
                if (m_fileEnded)
                    fail(SourceFault::Damaged, QStringLiteral("the compressed data end too early"));
                refillInput();
            }
            break;
        }
        if (produced > 0)
            return qint64(produced);
    }
}

qint64 ByteSource::readArchive(char* data, qint64 max)
{
    if (!m_archive)
        return readStream(data, max);
    if (m_memberEnded || max <= 0)
        return 0;
    const la_ssize_t got = archive_read_data(m_archive, data, size_t(max));
    if (got > 0)
        return qint64(got);
    if (got == 0) {
        m_memberEnded = true;
        checkNoOtherFile();
        return 0;
    }
    if (m_fault != SourceFault::None)
        throwFault();
    fail(SourceFault::Damaged, QString::fromUtf8(archive_error_string(m_archive)));
}

qint64 ByteSource::read(char* data, qint64 max)
{
    if (!m_file.isOpen())
        throw Failure(QStringLiteral("The file %1 is not open.").arg(m_path));
    if (m_position < m_historyEnd) {
        // Bytes given before, gone back to.
        const qint64 got = std::min<qint64>(max, m_historyEnd - m_position);
        std::memcpy(data, m_history.constData() + (m_position - (m_historyEnd - m_history.size())), size_t(got));
        m_position += got;
        return got;
    }
    qint64 got = 0;
    if (!m_archive && m_headPosition < m_head.size()) {
        // The bytes looked at to find an archive, which was not one; damage met after them waits.
        got = std::min<qint64>(max, m_head.size() - m_headPosition);
        std::memcpy(data, m_head.constData() + m_headPosition, size_t(got));
        m_headPosition += qsizetype(got);
    } else {
        if (m_fault != SourceFault::None)
            throwFault();
        got = readArchive(data, max);
    }
    m_position += got;
    if (decoded() && got > 0)
        keep(data, got);
    return got;
}

void ByteSource::keep(const char* data, qint64 size)
{
    // One buffer for the whole file: room for twice the bytes kept and a read, and trimmed to the bytes kept
    // once full, in place, so that each byte is moved once at most and nothing is allocated again.
    const qint64 room = 2 * m_historySize + size;
    if (m_history.capacity() < room)
        m_history.reserve(qsizetype(room));
    if (m_history.size() + size > 2 * m_historySize) {
        const qsizetype kept = qsizetype(std::min<qint64>(m_history.size(), m_historySize));
        std::memmove(m_history.data(), m_history.constData() + m_history.size() - kept, size_t(kept));
        m_history.truncate(kept);
    }
    m_history.append(data, qsizetype(size));
    m_historyEnd = m_position;
}

QByteArray ByteSource::peek(qint64 max)
{
    const qint64 at = m_position;
    QByteArray bytes(qsizetype(std::max<qint64>(max, 0)), Qt::Uninitialized);
    qint64 got = 0;
    try {
        while (got < bytes.size()) {
            const qint64 n = read(bytes.data() + got, bytes.size() - got);
            if (n == 0)
                break;
            got += n;
        }
    } catch (const Failure&) {
        // Not a guard: the bytes before damage are what there is to look at; reading meets it again.
        if (m_fault != SourceFault::Damaged)
            throw;
    }
    bytes.truncate(qsizetype(got));
    seek(at);
    return bytes;
}

void ByteSource::restart()
{
    if (!decoded()) {
        seek(0);
        return;
    }
    openChain();
}

void ByteSource::seek(qint64 offset)
{
    if (!decoded()) {
        if (!m_file.seek(offset))
            throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, m_file.errorString()));
        m_head.clear();
        m_headPosition = 0;
        m_position = offset;
        return;
    }
    // Among the bytes kept, a seek is a move (damage met after them is met again once they are read); further
    // back, decoding starts again.
    if (offset >= m_historyEnd - m_history.size() && offset <= m_historyEnd) {
        m_position = offset;
        return;
    }
    if (offset < m_position || m_fault != SourceFault::None)
        openChain();
    char skipped[64 * 1024];
    while (m_position < offset) {
        if (read(skipped, std::min<qint64>(sizeof skipped, offset - m_position)) == 0)
            break;
    }
}

qint64 ByteSource::fileBytesRead() const
{
    if (!m_file.isOpen())
        return 0;
    if (!m_stream)
        return m_file.pos();
    return m_file.pos() - (m_input.size() - m_inputPosition);
}

QString ByteSource::formatName() const
{
    QString name = compressionName(m_compression);
    const QString container = m_container == Container::Zip   ? QStringLiteral("zip")
                              : m_container == Container::Tar ? QStringLiteral("tar")
                                                              : QString();
    if (!container.isEmpty())
        name = name.isEmpty() ? container : name + QStringLiteral(" + ") + container;
    return name;
}

void ByteSource::fail(SourceFault fault, const QString& detail)
{
    m_fault = fault;
    m_faultDetail = detail;
    throwFault();
}

void ByteSource::throwFault() const
{
    switch (m_fault) {
    case SourceFault::TooMuchMemory:
        throw Failure(QStringLiteral("The file %1 is not read: it would need more than %2 MB of memory to "
                                     "decompress (%3).")
                          .arg(m_path)
                          .arg(kDecoderMemoryLimit >> 20)
                          .arg(m_faultDetail));
    case SourceFault::SeveralFiles:
        throw Failure(QStringLiteral("The archive %1 holds several files (%2); only an archive that holds one "
                                     "file is read.")
                          .arg(m_path, m_faultDetail));
    case SourceFault::Damaged:
    case SourceFault::ChecksumAtEnd:
    case SourceFault::None:
        break;
    }
    throw Failure(QStringLiteral("The compressed file %1 is damaged (%2).").arg(m_path, m_faultDetail));
}

} // namespace quarrymark
