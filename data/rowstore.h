#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QVariant>

// Fetched rows kept compactly: each row is one buffer of typed cells (text as UTF-8), so that a
// list of a hundred thousand members stays small. Cells decode on access. A row is written cell
// by cell between BeginRow and EndRow.
class RowStore {
  public:
    void Clear();
    void BeginRow(int columns);
    void AddNull();
    void AddInteger(qint64 value);
    void AddReal(double value);
    void AddText(const char *utf8, qsizetype size);
    void AddBlob(const char *bytes, qsizetype size);
    void AddVariant(const QVariant &value);
    void EndRow();
    int Count() const { return int(rows_.size()); }
    // Moves every row of `other` to the end of this store.
    void Append(RowStore &other);
    QVariant Cell(int row, int column) const;

  private:
    void StartCell(char tag);
    void AddBytes(char tag, const char *bytes, qsizetype size);
    std::vector<QByteArray> rows_;
    std::string building_;  // the row being written, reused from row to row
    int cell_ = 0;
};
