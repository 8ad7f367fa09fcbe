/*
 * Converts between the optional parameter blocks and the chunked bytes of a .spiheader file.
 * Writing encodes each block that is present, wraps it in its envelope and puts a tag and length
 * in front. Reading walks the chunks from the start, matches tag and length against the known
 * layouts, and decodes a payload only after its envelope has passed the check. The file functions
 * add disk access around these two in-memory conversions.
 */
#include "config/SpiHeader.h"

#include "config/BlockEnvelope.h"
#include "fileio/WholeFile.h"

#include <QtEndian>
#include <array>
#include <cstring>

namespace velmora::config {
namespace {

constexpr std::size_t kChunkHeaderSize = 8;
// Far above any file this tool writes (1200 bytes); stops a wrongly chosen huge file early.
constexpr qint64 kLargestFile = 1 << 20;

struct ChunkKind {
    std::array<char, 4> tag;
    BlockKind block;
};

// AppendChunk indexes this table with the numeric value of BlockKind, so the rows must stand in
// the order of that enum. FindChunk searches by tag and does not depend on the order.
constexpr std::array<ChunkKind, 4> kChunks = {{
    {{'S', 'N', 'M', 'O'}, BlockKind::SnModel},
    {{'D', 'E', 'F', 'I'}, BlockKind::Define},
    {{'T', 'U', 'N', 'E'}, BlockKind::Tuning},
    {{'A', 'C', 'C', 'E'}, BlockKind::Accessory},
}};
constexpr std::array<char, 4> kEndTag = {'C', 'O', 'N', 'F'};

void AppendChunk(QByteArray& file, BlockKind kind, std::span<const std::uint8_t> payload) {
    const BlockLayout layout = LayoutOf(kind);
    std::array<std::uint8_t, kChunkHeaderSize> header{};
    std::memcpy(header.data(), kChunks[static_cast<std::size_t>(kind)].tag.data(), 4);
    // The length counts the envelope as well as the payload, and ReadSpiHeader compares it with
    // the same WrappedSize(). It fills bytes 4 to 7 of the header, behind the tag.
    qToLittleEndian<quint32>(static_cast<quint32>(layout.WrappedSize()), header.data() + 4);
    std::vector<std::uint8_t> wrapped(layout.WrappedSize());
    WrapBlock(layout.version, payload, wrapped);
    file.append(reinterpret_cast<const char*>(header.data()), kChunkHeaderSize);
    file.append(reinterpret_cast<const char*>(wrapped.data()),
                static_cast<qsizetype>(wrapped.size()));
}

const ChunkKind* FindChunk(const char* tag) {
    for (const ChunkKind& chunk : kChunks) {
        if (std::memcmp(chunk.tag.data(), tag, 4) == 0) {
            return &chunk;
        }
    }
    return nullptr;
}

// Sets the block of kind from a complete wrapped chunk, or clears it when the envelope is bad.
void TakeBlock(SpiHeaderBlocks& blocks, BlockKind kind, std::span<const std::uint8_t> wrapped) {
    const bool valid = IsValidEnvelope(kind, wrapped);
    // Only a valid envelope is known to be long enough to have a payload (a cut chunk, or the
    // empty span that clears a block, is shorter than the envelope itself).
    const auto payload = valid ? wrapped.subspan(kEnvelopeSize) : std::span<const std::uint8_t>();
    switch (kind) {
    case BlockKind::SnModel:
        // The old value goes first, so a later chunk with a bad envelope also removes what an
        // earlier chunk with the same tag had set.
        blocks.snModel.reset();
        if (valid) {
            blocks.snModel = DecodeRecord<SnModelParams>(payload.first<SnModelParams::kSize>());
        }
        break;
    case BlockKind::Define:
        blocks.define.reset();
        if (valid) {
            blocks.define =
                DecodeAxisSet<AxisDefineParams>(payload.first<kAxisSetSize<AxisDefineParams>>());
        }
        break;
    case BlockKind::Tuning:
        blocks.tuning.reset();
        if (valid) {
            blocks.tuning =
                DecodeAxisSet<AxisTuningParams>(payload.first<kAxisSetSize<AxisTuningParams>>());
        }
        break;
    case BlockKind::Accessory:
        blocks.accessory.reset();
        if (valid) {
            blocks.accessory =
                DecodeRecord<AccessoryParams>(payload.first<AccessoryParams::kSize>());
        }
        break;
    }
}

void ClearBlock(SpiHeaderBlocks& blocks, BlockKind kind) {
    TakeBlock(blocks, kind, {}); // an empty span is never a valid envelope
}

} // namespace

QByteArray BuildSpiHeader(const SpiHeaderBlocks& blocks) {
    QByteArray file;
    if (blocks.snModel) {
        auto bytes = RecordBytes(*blocks.snModel);
        // The zeros must be in place before AppendChunk wraps the bytes, because the checksum has
        // to match what is stored.
        std::fill_n(bytes.begin() + SnModelParams::kPaddingOffset, SnModelParams::kPaddingLength,
                    0);
        AppendChunk(file, BlockKind::SnModel, bytes);
    }
    if (blocks.define) {
        AppendChunk(file, BlockKind::Define, AxisSetBytes(*blocks.define));
    }
    if (blocks.tuning) {
        AppendChunk(file, BlockKind::Tuning, AxisSetBytes(*blocks.tuning));
    }
    if (blocks.accessory) {
        auto bytes = RecordBytes(*blocks.accessory);
        std::fill_n(bytes.begin() + AccessoryParams::kFileZeroedOffset,
                    AccessoryParams::kFileZeroedLength, 0);
        AppendChunk(file, BlockKind::Accessory, bytes);
    }
    return file;
}

bool WriteSpiHeader(const QString& path, const SpiHeaderBlocks& blocks, QString* error) {
    return fileio::WriteWholeFile(path, BuildSpiHeader(blocks), error);
}

SpiHeaderBlocks ReadSpiHeader(QByteArrayView bytes) {
    SpiHeaderBlocks blocks;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto size = static_cast<std::size_t>(bytes.size());
    std::size_t at = 0;
    // The unsigned subtraction cannot wrap: at moves past a header only when 8 bytes are left, and
    // past a payload only when its length fits in the rest. Seven trailing bytes therefore end the
    // loop.
    while (size - at >= kChunkHeaderSize) {
        const char* tag = bytes.data() + at;
        // Tested before the length is read, so the length behind the end tag has no effect.
        if (std::memcmp(tag, kEndTag.data(), 4) == 0) {
            break;
        }
        const std::size_t length = qFromLittleEndian<quint32>(data + at + 4);
        at += kChunkHeaderSize;
        const ChunkKind* chunk = FindChunk(tag);
        // A known tag with an unexpected length is treated like an unknown tag, so a block taken
        // from an earlier chunk stays. Only a chunk of the right length can replace or clear it.
        if (chunk == nullptr || length != LayoutOf(chunk->block).WrappedSize()) {
            if (length > size - at) {
                break;
            }
            at += length; // a chunk we do not know, or a block of another size: step over it
            continue;
        }
        if (length > size - at) {
            ClearBlock(blocks, chunk->block); // the chunk is cut short
            break;
        }
        TakeBlock(blocks, chunk->block, std::span(data + at, length));
        at += length;
    }
    return blocks;
}

bool ReadSpiHeaderFile(const QString& path, SpiHeaderBlocks& blocks, QString* error) {
    const std::optional<QByteArray> bytes = fileio::ReadRegularFile(path, kLargestFile, error);
    if (!bytes) {
        return false;
    }
    // The caller's blocks are replaced even when nothing valid was found and the result is false;
    // they keep their old content only when the file could not be read.
    blocks = ReadSpiHeader(*bytes);
    if (!blocks.snModel && !blocks.define && !blocks.tuning && !blocks.accessory) {
        if (error != nullptr) {
            *error = kNoValidBlockError;
        }
        return false;
    }
    return true;
}

} // namespace velmora::config
