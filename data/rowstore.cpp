/*
 * Packs each fetched row into one byte buffer: first a header of quint32 offsets, one slot per
 * column, then each cell as a tag byte and its payload. Integers and reals take eight bytes; text
 * and blobs take a quint32 length and then their bytes. BeginRow sizes and zeroes the header, each
 * Add call fills the next slot with the offset of its tag, EndRow copies the finished buffer into
 * rows_, and Cell follows the slot back to the tag.
 */
#include "data/rowstore.h"

#include <cstring>

namespace {
// Cell layout: a table of column offsets (quint32 each), then per cell a tag byte and its payload.
enum CellTag : char { NullCell, IntCell, RealCell, TextCell, BlobCell };

template <class T>
void Put(std::string &buffer, const T &value) {
    buffer.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <class T>
T Get(const char *at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
}  // namespace

void RowStore::Clear() {
    // Swapping with an empty vector releases the rows' storage as well as the rows, which clear()
    // alone would keep allocated.
    std::vector<QByteArray>().swap(rows_);
}

void RowStore::Append(RowStore &other) {
    rows_.insert(rows_.end(), std::make_move_iterator(other.rows_.begin()),
                 std::make_move_iterator(other.rows_.end()));
    // The moved-from QByteArrays are emptied shells; clearing `other` drops them so it is left
    // with no rows.
    other.Clear();
}

void RowStore::BeginRow(int columns) {
    building_.assign(std::size_t(columns) * sizeof(quint32), '\0');
    cell_ = 0;
}

void RowStore::StartCell(char tag) {
    const quint32 offset = quint32(building_.size());
    // The slot for cell number cell_ receives the offset where this cell's tag byte is about to
    // go.
    std::memcpy(building_.data() + std::size_t(cell_++) * sizeof(quint32), &offset, sizeof offset);
    building_.push_back(tag);
}

void RowStore::AddNull() {
    StartCell(NullCell);
}

void RowStore::AddInteger(qint64 value) {
    StartCell(IntCell);
    Put(building_, value);
}

void RowStore::AddReal(double value) {
    StartCell(RealCell);
    Put(building_, value);
}

void RowStore::AddBytes(char tag, const char *bytes, qsizetype size) {
    StartCell(tag);
    Put(building_, quint32(size));
    building_.append(bytes, std::size_t(size));
}

void RowStore::AddText(const char *utf8, qsizetype size) {
    AddBytes(TextCell, utf8, size);
}

void RowStore::AddBlob(const char *bytes, qsizetype size) {
    AddBytes(BlobCell, bytes, size);
}

void RowStore::AddVariant(const QVariant &v) {
    // A null of any type becomes a NullCell, and Cell gives it back as an invalid QVariant, so the
    // original type is not kept.
    if (v.isNull()) return AddNull();
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return AddInteger(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return AddReal(v.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            return AddBlob(bytes.constData(), bytes.size());
        }
        // Every other type, dates and strings included, is stored as its string form in UTF-8, so
        // Cell returns a QString for it.
        default: {
            const QByteArray text = v.toString().toUtf8();
            return AddText(text.constData(), text.size());
        }
    }
}

void RowStore::EndRow() {
    rows_.emplace_back(building_.data(), qsizetype(building_.size()));
}

QVariant RowStore::Cell(int row, int column) const {
    const char *base = rows_[row].constData();
    // Example for a two-column row holding the integer 7 and the text "ab": the header takes bytes
    // 0–7, the integer cell starts at 8 (tag at 8, value at 9–16), and the text cell starts at 17
    // (tag at 17, length 2 at 18–21, bytes at 22–23).
    const char *at = base + Get<quint32>(base + column * sizeof(quint32));
    switch (*at) {
        case IntCell:
            return Get<qint64>(at + 1);
        case RealCell:
            return Get<double>(at + 1);
        case TextCell:
            // A text or blob payload starts 5 bytes past the tag: one tag byte, then the four-byte
            // length.
            return QString::fromUtf8(at + 5, Get<quint32>(at + 1));
        case BlobCell:
            return QByteArray(at + 5, Get<quint32>(at + 1));
        default:
            return {};
    }
}
