/*
 * Builds a one-sheet .xls file. Cell records collect in order as cells are added; each text is
 * stored once in a shared-string table, with a hash mapping every text to its index. On output the
 * global records come first (fonts, formats, the sheet's entry, the string table and its index),
 * then the sheet. The sheet's stream offset is known only once the globals are complete, so
 * Globals reports where that offset goes and WorkbookStream patches it. CompoundFile then wraps
 * the stream in a compound file, using the mini stream for small ones.
 */
#include "core/biff8.h"

#include <algorithm>

namespace {
// Record types.
constexpr quint16 kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031,
                  kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C,
                  kExtSst = 0x00FF, kDimensions = 0x0200, kLabelSst = 0x00FD, kBlank = 0x0201,
                  kWindow2 = 0x023E;
// Largest data part of one record; longer content continues in CONTINUE records.
constexpr int kMaxRecordData = 8224;
// The first 15 XFs are the built-in styles; cell XFs follow.
constexpr quint16 kGeneralXf = 15, kTextXf = 16;
constexpr quint16 kTextNumberFormat = 49;  // built-in "@"

void Put8(QByteArray &b, quint8 v) {
    b.append(char(v));
}
// Little-endian, as are all multi-byte fields in both formats.
void Put16(QByteArray &b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Put32(QByteArray &b, quint32 v) {
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}
// Overwrites in place; used to patch lengths and offsets once they are known.
void Set16(QByteArray &b, qsizetype pos, quint16 v) {
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char(v >> 8);
}
void Set32(QByteArray &b, qsizetype pos, quint32 v) {
    Set16(b, pos, quint16(v & 0xFFFF));
    Set16(b, pos + 2, quint16(v >> 16));
}

// The data must fit in kMaxRecordData bytes; the string table, which can grow past that, goes
// through RecordRun instead.
void Record(QByteArray &out, quint16 type, const QByteArray &data) {
    Put16(out, type);
    Put16(out, quint16(data.size()));
    out += data;
}

// Texts whose characters all fit in one byte are stored "compressed" (Latin-1), others as UTF-16LE.
bool IsWide(const QString &s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// For compressed text the low byte is the whole code, because IsWide found no character above
// 0xFF.
void PutChars(QByteArray &b, const QString &s, qsizetype from, qsizetype count, bool wide) {
    for (qsizetype i = from; i < from + count; ++i) {
        if (wide)
            Put16(b, s[i].unicode());
        else
            Put8(b, quint8(s[i].unicode()));
    }
}

// The length is one byte, so the text must stay within 255 characters; the sheet name is cut to
// 31.
QByteArray ShortString(const QString &s) {
    const bool wide = IsWide(s);
    QByteArray b;
    Put8(b, quint8(s.size()));
    Put8(b, wide ? 1 : 0);
    PutChars(b, s, 0, s.size(), wide);
    return b;
}

// Globals passes 0x0005 and Sheet passes 0x0010 as the substream type.
QByteArray Bof(quint16 substream) {
    QByteArray b;
    Put16(b, 0x0600);  // BIFF8
    Put16(b, substream);
    Put16(b, 0x0DBB);  // build and year of the writing application
    Put16(b, 0x07CC);
    Put32(b, 0);
    Put32(b, 0x0006);  // lowest version that can read the file
    return b;
}

QByteArray Window1() {
    QByteArray b;
    for (quint16 v : {0x0000, 0x0000, 0x25BC, 0x1572, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258}) Put16(b, v);
    return b;
}

QByteArray Font() {
    QByteArray b;
    Put16(b, 240);     // 12 pt in twips
    Put16(b, 0);       // no attributes
    Put16(b, 0x7FFF);  // automatic colour
    Put16(b, 400);     // normal weight
    Put16(b, 0);       // no super/subscript
    Put8(b, 0);        // no underline
    Put8(b, 0);        // family
    Put8(b, 0x86);     // GB2312 character set
    Put8(b, 0);
    b += ShortString(QStringLiteral("宋体"));
    return b;
}

// style true makes a style XF with no parent; false makes a cell XF whose parent is XF 0.
QByteArray Xf(quint16 numberFormat, bool style, quint16 ownAttributes) {
    QByteArray b;
    Put16(b, 0);  // font 0
    Put16(b, numberFormat);
    Put16(b, style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell's parent is Normal
    Put16(b, 0x0020);                   // general alignment, bottom, no rotation
    Put16(b, ownAttributes);
    Put32(b, 0);  // no borders
    Put32(b, 0);
    Put16(b, 0x20C0);  // pattern colours: system foreground and background
    return b;
}

// Ties the built-in Normal style to XF 0.
QByteArray NormalStyle() {
    QByteArray b;
    Put16(b, 0x8000);  // built-in style on XF 0
    Put8(b, 0);        // "Normal"
    Put8(b, 0xFF);
    return b;
}

// Where a bucket's first string starts: its position in the whole stream and its offset within the
// current SST or CONTINUE record, both needed by EXTSST.
struct SstBucket {
    quint32 streamPos;
    quint16 recordOffset;
};

// Lays records of at most kMaxRecordData bytes into `out`, continuing with CONTINUE records.
class RecordRun {
  public:
    // Opens a record with a zero length placeholder, which End patches later.
    RecordRun(QByteArray &out, quint16 type) : out_(out) { Begin(type); }
    // Free data bytes in the current record, not counting its 4-byte header: just after the SST's
    // two counts, Room is 8224 - 8 = 8216.
    int Room() const { return kMaxRecordData - int(out_.size() - start_ - 4); }
    void Continue() {
        End();
        Begin(kContinue);
    }
    // Must run after the last write, or the final record keeps a zero length.
    void End() { Set16(out_, start_ + 2, quint16(out_.size() - start_ - 4)); }
    qsizetype Start() const { return start_; }

  private:
    void Begin(quint16 type) {
        start_ = out_.size();
        Put16(out_, type);
        Put16(out_, 0);
    }
    QByteArray &out_;
    qsizetype start_ = 0;
};

// Writes one string of the shared-string table. Its length and flag never split from its first
// character; when the characters run into a CONTINUE record, that record starts with the flag again.
void PutSharedString(QByteArray &out, RecordRun &run, const QString &s, SstBucket *bucket) {
    const bool wide = IsWide(s);
    const int charSize = wide ? 2 : 1;
    // Length, flag and the first character must fit together, so a string header never ends a
    // record; an empty string needs only its 3 bytes.
    if (run.Room() < 3 + (s.isEmpty() ? 0 : charSize)) run.Continue();
    // Taken after any Continue, so the bucket points at the header where it actually lands.
    if (bucket) *bucket = {quint32(out.size()), quint16(out.size() - run.Start())};
    Put16(out, quint16(s.size()));
    Put8(out, wide ? 1 : 0);
    qsizetype done = 0;
    while (done < s.size()) {
        // Room is divided by the character size so a UTF-16 character never splits: 5 free bytes
        // hold 2 wide characters, then the record continues.
        const qsizetype fit = std::min<qsizetype>(run.Room() / charSize, s.size() - done);
        if (fit == 0) {
            run.Continue();
            Put8(out, wide ? 1 : 0);
            continue;
        }
        PutChars(out, s, done, fit, wide);
        done += fit;
    }
}
}  // namespace

Biff8Workbook::Biff8Workbook(QString sheetName) : sheetName_(std::move(sheetName).left(31)) {}

// Refuses cells outside the sheet or out of row-major order: after (0,3), the cells (0,2) and
// (0,3) are refused but (1,0) is taken. It also tracks the bounds that DIMENSIONS reports.
bool Biff8Workbook::Accept(int row, int column) {
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns) return false;
    if (row < lastRow_ || (row == lastRow_ && column <= lastColumn_)) return false;
    if (firstRow_ < 0) firstRow_ = row;
    lastRow_ = row;
    lastColumn_ = column;
    // Column bounds span all rows, since rows may start and end at different columns.
    minColumn_ = std::min(minColumn_, column);
    maxColumn_ = std::max(maxColumn_, column);
    return true;
}

bool Biff8Workbook::AddText(int row, int column, const QString &text, bool textFormat) {
    if (!Accept(row, column)) return false;
    // Texts are cut before deduplication, so two long texts that share their first 32767
    // characters become one entry.
    const QString s = text.left(MaxTextLength);
    auto it = stringIndex_.constFind(s);
    if (it == stringIndex_.constEnd()) {
        // A new text gets the next index, which is also its position in the SST.
        it = stringIndex_.insert(s, quint32(strings_.size()));
        strings_ << s;
    }
    // labelCount_ counts every reference and strings_ the distinct texts; the SST header carries
    // both.
    ++labelCount_;
    Put16(cells_, kLabelSst);
    // Record length 10: row, column and XF at 2 bytes each, plus the 4-byte string index.
    Put16(cells_, 10);
    Put16(cells_, quint16(row));
    Put16(cells_, quint16(column));
    Put16(cells_, textFormat ? kTextXf : kGeneralXf);
    Put32(cells_, it.value());
    return true;
}

bool Biff8Workbook::AddBlank(int row, int column) {
    if (!Accept(row, column)) return false;
    Put16(cells_, kBlank);
    Put16(cells_, 6);
    Put16(cells_, quint16(row));
    Put16(cells_, quint16(column));
    Put16(cells_, kTextXf);
    return true;
}

QByteArray Biff8Workbook::Globals(quint32 *boundSheetPos) const {
    QByteArray s;
    Record(s, kBof, Bof(0x0005));
    QByteArray codepage;
    // Code page 1200 marks UTF-16 strings.
    Put16(codepage, 1200);  // strings are Unicode
    Record(s, kCodepage, codepage);
    Record(s, kWindow1, Window1());
    // Font index 4 does not exist in this format's numbering, so five records make fonts 0-3 and 5.
    for (int i = 0; i < 5; ++i) Record(s, kFont, Font());
    for (int i = 0; i < 15; ++i) Record(s, kXf, Xf(0, true, 0));
    Record(s, kXf, Xf(0, false, 0));
    Record(s, kXf, Xf(kTextNumberFormat, false, 0x0400));  // own number format
    Record(s, kStyle, NormalStyle());

    *boundSheetPos = quint32(s.size() + 4);
    QByteArray sheet;
    Put32(sheet, 0);  // the sheet's offset, known once the globals are complete
    Put8(sheet, 0);   // visible
    Put8(sheet, 0);   // worksheet
    sheet += ShortString(sheetName_);
    Record(s, kBoundSheet, sheet);

    // Index for fast lookup: every `perBucket`-th string's position, at most 128 buckets.
    const int perBucket = std::max<int>(8, int((strings_.size() + 127) / 128));
    QList<SstBucket> buckets;
    RecordRun run(s, kSst);
    Put32(s, labelCount_);
    Put32(s, quint32(strings_.size()));
    for (qsizetype i = 0; i < strings_.size(); ++i) {
        SstBucket bucket{};
        const bool first = i % perBucket == 0;
        PutSharedString(s, run, strings_[i], first ? &bucket : nullptr);
        if (first) buckets << bucket;
    }
    run.End();

    QByteArray ext;
    Put16(ext, quint16(perBucket));
    for (const SstBucket &b : buckets) {
        Put32(ext, b.streamPos);
        Put16(ext, b.recordOffset);
        Put16(ext, 0);
    }
    Record(s, kExtSst, ext);
    Record(s, kEof, {});
    return s;
}

QByteArray Biff8Workbook::Sheet() const {
    QByteArray s;
    Record(s, kBof, Bof(0x0010));
    QByteArray dim;
    // An empty sheet reports zero bounds.
    const bool empty = firstRow_ < 0;
    Put32(dim, empty ? 0 : quint32(firstRow_));
    // The end row and end column are stored one past the last used.
    Put32(dim, empty ? 0 : quint32(lastRow_ + 1));
    Put16(dim, empty ? 0 : quint16(minColumn_));
    Put16(dim, empty ? 0 : quint16(maxColumn_ + 1));
    Put16(dim, 0);
    Record(s, kDimensions, dim);
    s += cells_;
    QByteArray window;
    for (quint16 v : {0x06B6, 0, 0, 0x0040, 0, 0, 0, 0, 0}) Put16(window, v);  // grid lines, selected tab
    Record(s, kWindow2, window);
    Record(s, kEof, {});
    return s;
}

QByteArray Biff8Workbook::WorkbookStream() const {
    quint32 boundSheetPos = 0;
    QByteArray stream = Globals(&boundSheetPos);
    // The sheet begins right after the globals, so their size is its offset.
    Set32(stream, boundSheetPos, quint32(stream.size()));
    stream += Sheet();
    return stream;
}

QByteArray Biff8Workbook::ToFile() const {
    return CompoundFile(QStringLiteral("Workbook"), WorkbookStream());
}

namespace {
constexpr quint32 kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                  kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
// Streams under 4096 bytes go into 64-byte mini sectors inside the root entry's stream.
constexpr int kSectorSize = 512, kMiniSectorSize = 64, kMiniStreamCutoff = 4096;
constexpr int kIdsPerSector = kSectorSize / 4;  // FAT and mini FAT entries per sector
// The header holds the first 109 FAT sector numbers; any further ones are listed in DIFAT sectors.
constexpr int kHeaderDifat = 109;

int SectorsFor(qint64 bytes, int sectorSize) {
    return int((bytes + sectorSize - 1) / sectorSize);
}

void PadTo(QByteArray &b, qsizetype size, char fill = 0) {
    if (b.size() < size) b.append(size - b.size(), fill);
}

void Chain(QList<quint32> &table, int start, int count) {
    // Links count consecutive sectors from start and marks the last as end of chain; a count of 0
    // writes nothing.
    for (int i = 0; i < count; ++i) table[start + i] = i + 1 < count ? quint32(start + i + 1) : kEndOfChain;
}

QByteArray DirectoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
    QByteArray e;
    PutChars(e, name, 0, name.size(), true);
    PadTo(e, 64);
    // The length in bytes includes the terminating zero: "Workbook" gives (8+1)*2 = 18.
    Put16(e, quint16((name.size() + 1) * 2));
    Put8(e, type);
    Put8(e, 1);  // black
    Put32(e, kNoStream);
    Put32(e, kNoStream);
    Put32(e, child);
    PadTo(e, 116);  // class id, state bits, times
    Put32(e, start);
    Put32(e, size);
    Put32(e, 0);
    return e;
}

// With the two real entries, these fill one 512-byte directory sector; they have no siblings and
// no child.
QByteArray UnusedDirectoryEntry() {
    QByteArray e(68, 0);
    Put32(e, kNoStream);
    Put32(e, kNoStream);
    Put32(e, kNoStream);
    PadTo(e, 128);
    return e;
}
}  // namespace

QByteArray CompoundFile(const QString &streamName, const QByteArray &stream) {
    // Sector order: the stream (or the mini stream holding it, then the mini FAT), the directory,
    // the FAT, the DIFAT sectors for FAT sectors beyond the header's 109.
    const bool mini = stream.size() < kMiniStreamCutoff;
    // A 1000-byte stream takes 16 mini sectors, which occupy 1024 bytes, i.e. 2 regular sectors.
    const int miniSectors = mini ? SectorsFor(stream.size(), kMiniSectorSize) : 0;
    const int dataSectors =
        SectorsFor(mini ? qint64(miniSectors) * kMiniSectorSize : stream.size(), kSectorSize);
    const int miniFatSectors = SectorsFor(miniSectors, kIdsPerSector);
    // The +1 is the single directory sector.
    const int payload = dataSectors + miniFatSectors + 1;
    int fatSectors = 0, difatSectors = 0;
    // FAT and DIFAT sectors are themselves counted in the FAT, so their counts feed back on each
    // other until they are stable. For a payload of 200, the first pass gives 2 FAT sectors, then
    // SectorsFor(202,128) is still 2, and the loop stops.
    for (;;) {
        const int fat = SectorsFor(payload + fatSectors + difatSectors, kIdsPerSector);
        // Each DIFAT sector lists 127 FAT sectors; its last entry links to the next DIFAT sector.
        const int difat = fat > kHeaderDifat ? SectorsFor(fat - kHeaderDifat, kIdsPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const int miniFatStart = dataSectors, dirStart = miniFatStart + miniFatSectors, fatStart = dirStart + 1,
              difatStart = fatStart + fatSectors;

    QList<quint32> fat(qsizetype(fatSectors) * kIdsPerSector, kFreeSect);
    // Data starts at sector 0, right after the 512-byte header.
    Chain(fat, 0, dataSectors);
    Chain(fat, miniFatStart, miniFatSectors);
    Chain(fat, dirStart, 1);
    for (int i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSect;
    for (int i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifSect;

    QByteArray out;
    out.reserve(qsizetype(kSectorSize) * (1 + difatStart + difatSectors));
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    PadTo(out, 24);
    for (quint16 v : {0x003E, 0x0003, 0xFFFE, 9, 6, 0, 0, 0}) Put16(out, v);
    Put32(out, 0);  // directory sectors (always 0 with 512-byte sectors)
    Put32(out, quint32(fatSectors));
    Put32(out, quint32(dirStart));
    Put32(out, 0);
    Put32(out, kMiniStreamCutoff);
    Put32(out, mini ? quint32(miniFatStart) : kEndOfChain);
    Put32(out, quint32(miniFatSectors));
    Put32(out, difatSectors ? quint32(difatStart) : kEndOfChain);
    Put32(out, quint32(difatSectors));
    for (int i = 0; i < kHeaderDifat; ++i) Put32(out, i < fatSectors ? quint32(fatStart + i) : kFreeSect);

    out += stream;
    // The header sits before sector 0, so the padded data ends at 512 * (1 + dataSectors).
    PadTo(out, kSectorSize * (1 + dataSectors));

    QList<quint32> miniFat(qsizetype(miniFatSectors) * kIdsPerSector, kFreeSect);
    Chain(miniFat, 0, miniSectors);
    for (quint32 id : miniFat) Put32(out, id);

    // The root's stream is the mini stream at sector 0, sized in whole mini sectors; with no mini
    // stream it starts at end of chain with size 0.
    out += DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, mini ? 0 : kEndOfChain,
                          quint32(miniSectors * kMiniSectorSize));
    // A large stream starts at file sector 0 and a small one at mini sector 0, so start 0 serves
    // both.
    out += DirectoryEntry(streamName.left(31), 2, kNoStream, 0, quint32(stream.size()));
    out += UnusedDirectoryEntry();
    out += UnusedDirectoryEntry();

    for (quint32 id : fat) Put32(out, id);

    for (int d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < kIdsPerSector - 1; ++i) {
            const int index = kHeaderDifat + d * (kIdsPerSector - 1) + i;
            // Continues the FAT sector list after the header's 109 entries.
            Put32(out, index < fatSectors ? quint32(fatStart + index) : kFreeSect);
        }
        Put32(out, d + 1 < difatSectors ? quint32(difatStart + d + 1) : kEndOfChain);
    }
    return out;
}
