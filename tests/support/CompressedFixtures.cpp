/*
 * Builds compressed or archived bytes in memory for test fixtures, using zlib, zstd, liblzma,
 * bzip2 and libarchive. Each compressor takes the whole text, sizes its output buffer in advance,
 * compresses in a single call and truncates the buffer to what was written. Any library failure
 * throws std::runtime_error through cannot(). compressedAs maps a format name onto these
 * functions; for zip and tar.gz it wraps the text as one archived file named data.csv.
 */
#include "CompressedFixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace quarrymark::test {
namespace {

[[noreturn]] void cannot(const char* what)
{
    throw std::runtime_error(what);
}

// libarchive's write callback: the client data is the QByteArray being filled, and the full size
// is reported as written, so libarchive never has to resend part of a block.
la_ssize_t appendTo(struct archive*, void* bytes, const void* data, size_t size)
{
    static_cast<QByteArray*>(bytes)->append(static_cast<const char*>(data), qsizetype(size));
    return la_ssize_t(size);
}

// zip selects the zip format; otherwise the tar is written as ustar. The whole archive is gathered
// in memory through appendTo.
QByteArray archiveOf(const ArchivedFiles& files, bool zip)
{
    QByteArray bytes;
    struct archive* writer = archive_write_new();
    if (zip)
        archive_write_set_format_zip(writer);
    else
        archive_write_set_format_ustar(writer);
    // No padding to whole blocks: the archive ends where its end marker does.
    archive_write_set_bytes_in_last_block(writer, 1);
    // No open or close callbacks are needed, because the byte array is ready before the first
    // write.
    if (archive_write_open(writer, &bytes, nullptr, &appendTo, nullptr) != ARCHIVE_OK)
        cannot("cannot start an archive");
    for (const auto& [name, text] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size goes into the header, so it must be set before archive_write_header.
        archive_entry_set_size(entry, text.size());
        // A short data write counts as failure, just like a rejected header.
        if (archive_write_header(writer, entry) != ARCHIVE_OK ||
            archive_write_data(writer, text.constData(), size_t(text.size())) != text.size())
            cannot("cannot write an archive's file");
        archive_entry_free(entry);
    }
    // Closing writes the end marker into bytes, so the array is complete only after this call.
    archive_write_close(writer);
    archive_write_free(writer);
    return bytes;
}

} // namespace

QByteArray gzipped(const QByteArray& text, int level)
{
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib wrapper.
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        cannot("cannot start gzip");
    // deflateBound plus slack lets a single Z_FINISH call finish; if the output did not fit,
    // deflate would not return Z_STREAM_END and the call would throw.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        cannot("cannot gzip");
    // total_out holds the bytes actually produced, so the spare room is cut off here.
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray zstdCompressed(const QByteArray& text, int level, bool streamed)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    // The checksum flag adds a content checksum to the frame.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    // With enough room for the worst case, one ZSTD_e_end call flushes the whole frame and returns
    // 0; a nonzero result means output remained, and the call throws.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(text.size()))) + 64, Qt::Uninitialized);
    ZSTD_outBuffer output{out.data(), size_t(out.size()), 0};
    ZSTD_inBuffer input{text.constData(), size_t(text.size()), 0};
    // A streamed frame leaves its content size out of the header, as a writer that does not know
    // the length in advance would.
    if (streamed)
        ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    if (ZSTD_compressStream2(context, &output, &input, ZSTD_e_end) != 0)
        cannot("cannot zstd");
    ZSTD_freeCCtx(context);
    out.truncate(qsizetype(output.pos));
    return out;
}

QByteArray xzCompressed(const QByteArray& text)
{
    // The buffer holds one and a half times the input plus 1024 bytes. Preset 6 with a CRC64
    // check; written starts at 0 and ends as the output length.
    QByteArray out(text.size() + text.size() / 2 + 1024, Qt::Uninitialized);
    size_t written = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.constData()),
                                size_t(text.size()), reinterpret_cast<uint8_t*>(out.data()), &written,
                                size_t(out.size())) != LZMA_OK)
        cannot("cannot xz");
    out.truncate(qsizetype(written));
    return out;
}

QByteArray bzip2Compressed(const QByteArray& text)
{
    QByteArray out(text.size() + text.size() / 50 + 1024, Qt::Uninitialized);
    // written goes in as the buffer's capacity and comes back as the compressed length.
    unsigned int written = unsigned(out.size());
    // Block size 9, verbosity 0 and work factor 0 for the default fallback behaviour.
    if (BZ2_bzBuffToBuffCompress(out.data(), &written, const_cast<char*>(text.constData()), unsigned(text.size()), 9, 0,
                                 0) != BZ_OK)
        cannot("cannot bzip2");
    out.truncate(qsizetype(written));
    return out;
}

QByteArray zipArchive(const ArchivedFiles& files)
{
    return archiveOf(files, true);
}

QByteArray tarArchive(const ArchivedFiles& files)
{
    return archiveOf(files, false);
}

QByteArray compressedAs(const QString& format, const QByteArray& text)
{
    if (format == QLatin1String("gzip"))
        return gzipped(text);
    if (format == QLatin1String("zstd"))
        return zstdCompressed(text);
    if (format == QLatin1String("bzip2"))
        return bzip2Compressed(text);
    if (format == QLatin1String("xz"))
        return xzCompressed(text);
    // The archive formats hold a single file, data.csv, containing the text.
    if (format == QLatin1String("zip"))
        return zipArchive({{QStringLiteral("data.csv"), text}});
    if (format == QLatin1String("tar.gz"))
        return gzipped(tarArchive({{QStringLiteral("data.csv"), text}}));
    // Any other format name throws, so a mistyped name fails the test.
    cannot("no such format");
}

} // namespace quarrymark::test
