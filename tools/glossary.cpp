// Writes docs/glossary.md, the meaning of every table and column, from the schema's own
// definitions; with --check, compares instead and fails when the file is not current.
// Usage: tessaly_glossary [--check] FILE
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "data/schema.h"

namespace {
QString TypeText(const ColumnDef &c) {
    const QString width = c.width ? QStringLiteral(" (%1)").arg(c.width) : QString();
    QString text;
    switch (c.type) {
        case ColumnType::Auto:
            text = QStringLiteral("row number");
            break;
        case ColumnType::Text:
            text = QStringLiteral("text") + width;
            break;
        case ColumnType::Key:
            text = QStringLiteral("text") + width + QStringLiteral(", any letter case");
            break;
        case ColumnType::Number:
            text = QStringLiteral("number");
            break;
        case ColumnType::Date:
            text = QStringLiteral("date yyyy-MM-dd");
            break;
        case ColumnType::DateTime:
            text = QStringLiteral("moment yyyy-MM-dd HH:mm:ss");
            break;
        case ColumnType::Decimal:
            text = QStringLiteral("decimal");
            break;
    }
    if (c.defaultSql) text += QStringLiteral(", default ") + QString::fromUtf8(c.defaultSql);
    return text;
}

QString Glossary() {
    QString out = QStringLiteral(
        "# Glossary of the database\n\n"
        "What every table and column of a Tessaly database holds: the caption the screens give it,\n"
        "its meaning and how it is stored. Generated from `data/schema.cpp` by `tessaly_glossary\n"
        "docs/glossary.md`; do not edit by hand.\n");
    for (const TableDef &t : Tables()) {
        const QString table = QString::fromUtf8(t.name);
        const Gloss g = TableGloss(table);
        out += QStringLiteral(
                   "\n## %1 — %2\n\n%3.\n\n| Column | 名称 | Meaning | Stored as |\n|---|---|---|---|\n")
                   .arg(table, QString::fromUtf8(g.caption), QString::fromUtf8(g.english));
        for (const ColumnDef &c : t.columns) {
            const Gloss col = ColumnGloss(table, QString::fromUtf8(c.name));
            out += QStringLiteral("| `%1` | %2 | %3 | %4 |\n")
                       .arg(QString::fromUtf8(c.name), QString::fromUtf8(col.caption),
                            QString::fromUtf8(col.english), TypeText(c));
        }
    }
    return out;
}
}  // namespace

int main(int argc, char **argv) {
    const bool check = argc == 3 && QString::fromUtf8(argv[1]) == QStringLiteral("--check");
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: tessaly_glossary [--check] FILE\n");
        return 2;
    }
    const QStringList gaps = GlossaryGaps();
    if (!gaps.isEmpty()) {
        std::fprintf(stderr, "meanings missing or stray: %s\n", qPrintable(gaps.join(QStringLiteral(", "))));
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    const QByteArray text = Glossary().toUtf8();
    if (check) {
        if (file.open(QIODevice::ReadOnly) && file.readAll() == text) return 0;
        std::fprintf(stderr, "%s is not current: run tessaly_glossary %s\n", argv[2], argv[2]);
        return 1;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
