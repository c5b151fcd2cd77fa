#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::db {

class SpillFile;

// Rows of one query, every value already converted to UTF-8 text:
// NULL as empty text (with isNull telling it apart), numbers as exact decimal text with a
// point, dates as dd/mm/yyyy, date-times as dd/mm/yyyy hh:mm:ss.
//
// Source results are read whole before the first row is written and may hold millions of
// rows, so values are not kept as one string object each: the text of whole rows is packed
// into large blocks, with a 4-byte end offset per value and one null bit per value.
//
// Memory stays bounded: once the rows held take more than spillThreshold() bytes, they are
// written as one chunk (its offsets, null bits and text) to a private temporary file
// (SpillFile) and freed, and so on for every further chunk; only a small index per chunk
// stays. Reading a row of a written chunk loads that chunk into one cache buffer, so reading
// in order reads each chunk once. A failed write or read throws DbError.
//
// Views returned by value() point into the blocks or the cache. While nothing was written out
// (results below the threshold), blocks never move or shrink while the ResultSet lives
// (appending rows only ever opens new blocks), so a view stays valid until the ResultSet is
// destroyed or assigned to; moving the ResultSet keeps it valid as well. Once rows were
// written out, a view stays valid only until a value of another chunk is read or more rows are
// added: callers copy what they keep. Reading a written-out result changes its cache, so
// even const reads of one ResultSet belong to one thread.
class ResultSet {
  public:
    std::vector<std::string> columns;

    ResultSet();
    ~ResultSet();
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    // A copy of a written-out result is built row by row (and may be written out again).
    ResultSet(const ResultSet& other);
    ResultSet& operator=(const ResultSet& other);

    std::size_t rowCount() const { return tailFirst_ + rows_.size(); }
    std::size_t columnCount() const { return columns.size(); }
    // Column index by name, compared case-insensitively (ASCII); -1 when absent.
    int columnIndex(std::string_view name) const;

    std::string_view value(std::size_t row, std::size_t column) const;
    bool isNull(std::size_t row, std::size_t column) const;
    // Copies of one row, for callers (and tests) that want whole rows.
    std::vector<std::string> row(std::size_t row) const;
    std::vector<bool> rowNulls(std::size_t row) const;

    // Building, used by the backends once `columns` is set: beginRow(), then exactly one
    // append()/appendNull() per column, then endRow(). Throws std::logic_error on misuse, and
    // DbError from endRow() when the rows cannot be written out.
    void reserveRows(std::size_t rows);
    void beginRow();
    void append(std::string_view value);
    void appendNull();
    void endRow();
    // Convenience for whole rows; `nulls` may be empty (no NULLs).
    void addRow(const std::vector<std::string>& values, const std::vector<bool>& nulls = {});
    // Tells that the last row is in. A result that was written out writes its remaining rows
    // as well, so reading it holds one chunk at a time; other results are left as they are.
    void finish();

    // Bytes held in memory for rows (text blocks, offsets, null bits, row index, the chunk
    // cache), for measurements.
    std::size_t heldBytes() const;
    // True once rows were written to the temporary file.
    bool spilled() const { return !chunks_.empty(); }

    // Process-wide: the bytes of rows a result holds in memory before it continues in a
    // temporary file (default 8 MiB), and the folder that file goes in (empty, the default:
    // the system's temporary folder, TMPDIR). Meant to be set before queries run.
    static void setSpillThreshold(std::size_t bytes);
    static std::size_t spillThreshold();
    static void setSpillFolder(const std::filesystem::path& folder);

  private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    struct RowStart {
        std::uint32_t block;
        std::uint32_t offset;
    };
    // Rows [firstRow, firstRow + rows) written at `offset`: their end offsets, padding to 8
    // bytes, their null bits, then their text in row order.
    struct Chunk {
        std::size_t firstRow;
        std::size_t rows;
        std::uint64_t offset;
        std::size_t bytes;
    };
    // The chunk last read back.
    struct Cache {
        std::size_t chunk = static_cast<std::size_t>(-1);
        std::unique_ptr<char[]> image;
        std::size_t capacity = 0;
        std::vector<std::uint64_t> rowStarts;  // where each row's text starts in the image
    };

    // Checks bounds; the index of a value among the values of the rows held in memory, or
    // npos for a row of a written chunk.
    std::size_t valueIndex(std::size_t row, std::size_t column) const;
    // The written chunk holding `row`, loaded into the cache.
    const Chunk& loadChunk(std::size_t row) const;
    std::size_t nullsAt(const Chunk& chunk) const;
    std::size_t textAt(const Chunk& chunk) const;
    // Makes room for `more` bytes after the row being built, moving that row to a new block
    // when the current one is full.
    void makeRoom(std::size_t more);
    std::uint32_t pendingLength() const;
    std::size_t memoryRowBytes() const;
    void copyFrom(const ResultSet& other);
    // Writes the completed rows held in memory as one chunk and frees them.
    void spillRows();

    // Rows from tailFirst_ on are held in memory; earlier ones are in chunks_.
    std::vector<Block> blocks_;
    std::size_t blockBytes_ = 0;
    std::vector<RowStart> rows_;
    std::vector<std::uint32_t> ends_;  // per value: end of its text, from its row's start
    std::vector<std::uint64_t> nullBits_;
    bool building_ = false;
    std::size_t pendingValues_ = 0;  // values appended to the row being built
    RowStart pendingStart_{0, 0};

    std::size_t tailFirst_ = 0;
    std::vector<Chunk> chunks_;
    std::unique_ptr<SpillFile> file_;
    mutable Cache cache_;
};

}  // namespace orvane::db
