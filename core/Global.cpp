/*
 * Keeps the machine-local settings in an INI-style text file, plus the values shared for the whole
 * run. A static key table pairs each key name with a TGlobal field and its default. Load resets
 * every field to its default, then overwrites the fields whose keys appear under the section in
 * kSection. Save writes the fields back in table order, keeping every other section, and replaces
 * the file through QSaveFile. SetProgramDir must be called before ProgramDir for its folder to be
 * used.
 */
#include "core/Global.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

TGlobal *Global = nullptr;
QString CurrentOperator = QStringLiteral("admin");
QString CurrentUserId = QStringLiteral("001");
TShopParams ShopParams;
bool SmsReady = false;

namespace {
// Empty means no override; SetProgramDir stores an absolute path here.
QString programDirOverride;

const QString kSection = QStringLiteral("Judge");
// Default of strdbmm: Save leaves it out of the file while it holds this value, and
// DatabasePassword reports it as no password.
const char *const kBuiltInDbPassword = "k7m2p9q4r8s3";

// Older installations wrote the file in the Windows code page; read it as GBK when it is not UTF-8.
QString DecodeSettingsText(const QByteArray &bytes) {
    // Decodes the whole buffer at once; any invalid UTF-8 sequence sets hasError, which sends the
    // bytes to GBK instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    // When Qt has no GBK converter, isValid is false and the local 8-bit code page is the last
    // resort.
    QStringDecoder gbk("GBK");
    if (gbk.isValid()) return gbk.decode(bytes);
    return QString::fromLocal8Bit(bytes);
}

// Other_Control covers \r, \n and \t; Unicode line and paragraph separators are caught too.
bool IsLineBreakOrControl(QChar c) {
    switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

// A value is written on one line: a line break in it would start keys or sections of its own.
QString OneLine(QString value) {
    value.removeIf(IsLineBreakOrControl);
    return value;
}

// A line is a header when, once trimmed, it starts with [ and ends with ]; the name is trimmed as
// well, so "[ Judge ]" names Judge.
bool IsSectionLine(const QString &line, QString *name) {
    const QString t = line.trimmed();
    if (!t.startsWith('[') || !t.endsWith(']')) return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}
}  // namespace

// One row of the key table: the name in the file, the TGlobal member it fills, and its default as
// UTF-8.
struct TGlobal::Key {
    const char *name;
    QString TGlobal::*field;
    const char *defaultValue;
    bool writtenWhenDefault = true;  // false: left out of the file while it holds the default
};

// A function-local static table, so Load and Save walk the same keys in the same order; the count
// comes back through the pointer.
const TGlobal::Key *TGlobal::Keys(int *count) {
    static const Key keys[] = {
        {"server_name", &TGlobal::server_name, "127.0.0.1"},
        {"strfd", &TGlobal::strfd, "01"},
        {"strzdjf", &TGlobal::strzdjf, "1"},
        {"strlab1", &TGlobal::strlab1, ""},
        {"strlab2", &TGlobal::strlab2, ""},
        {"strlab3", &TGlobal::strlab3, ""},
        {"strlab4", &TGlobal::strlab4, ""},
        {"strlab5", &TGlobal::strlab5, ""},
        {"strjfz", &TGlobal::strjfz, "100"},
        {"stryjezjf", &TGlobal::stryjezjf, "1"},
        {"strfdxr", &TGlobal::strfdxr, "N"},
        {"strdxgg", &TGlobal::strdxgg, "【Tessaly汽车会员服务】"},
        {"icom", &TGlobal::icom, "1"},
        {"strdxnr", &TGlobal::strdxnr, ""},
        {"strautopath", &TGlobal::strautopath, ""},
        {"strbakfs", &TGlobal::strbakfs, "10"},
        {"strjczy", &TGlobal::strjczy, "admin"},
        {"voucherpaper", &TGlobal::voucherpaper, "B5", false},
        {"strdbmm", &TGlobal::strdbmm, kBuiltInDbPassword, false},
        {"dbengine", &TGlobal::dbengine, "SQLite", false},
        {"dbport", &TGlobal::dbport, "5432", false},
        {"dbname", &TGlobal::dbname, "tessaly", false},
        {"dbuser", &TGlobal::dbuser, "", false},
    };
    *count = int(sizeof keys / sizeof keys[0]);
    return keys;
}

QString TGlobal::DatabasePassword() const {
    // Any value equal to the built-in one counts as no password, so strdbmm left at its default
    // yields an empty string.
    return strdbmm == QLatin1String(kBuiltInDbPassword) ? QString() : strdbmm;
}

TGlobal::TGlobal(const QString &programDir, const QString &executableName)
    : filePath_(QDir(programDir).filePath(executableName + QStringLiteral(".ini"))) {
    Load();
}

TGlobal::~TGlobal() {
    if (saveOnDestroy) Save();
}

void TGlobal::Load() {
    int n = 0;
    const Key *keys = Keys(&n);
    // Defaults first, so a key missing from the file, or a missing file, never keeps a value from
    // an earlier Load.
    for (int i = 0; i < n; ++i) this->*keys[i].field = QString::fromUtf8(keys[i].defaultValue);

    QFile f(filePath_);
    // A missing or unreadable file is not an error: the defaults stand.
    if (!f.open(QIODevice::ReadOnly)) return;
    // Splitting on \n alone leaves \r on Windows line ends; trimming the keys, values and headers
    // removes it.
    const QStringList lines = DecodeSettingsText(f.readAll()).split('\n');
    bool inSection = false;
    for (const QString &raw : lines) {
        QString section;
        if (IsSectionLine(raw, &section)) {
            inSection = section.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = raw.indexOf('=');
        if (!inSection || eq < 0) continue;
        const QString key = raw.left(eq).trimmed();
        const QString value = raw.mid(eq + 1).trimmed();
        // Names match case-insensitively; a repeated key keeps its last value, because each match
        // overwrites.
        for (int i = 0; i < n; ++i)
            if (key.compare(QLatin1String(keys[i].name), Qt::CaseInsensitive) == 0)
                this->*keys[i].field = value;
    }
}

// Rewrites our section and keeps every other section of the file as it was.
bool TGlobal::Save() const {
    QStringList kept;
    QFile in(filePath_);
    if (in.open(QIODevice::ReadOnly)) {
        bool inSection = false;
        // Each line is a copy, so its \r can be chopped before it is kept.
        for (QString line : DecodeSettingsText(in.readAll()).split('\n')) {
            if (line.endsWith('\r')) line.chop(1);
            QString section;
            if (IsSectionLine(line, &section))
                inSection = section.compare(kSection, Qt::CaseInsensitive) == 0;
            // The section's header and all its lines are dropped; lines before the first header
            // count as outside the section and are kept.
            if (!inSection) kept << line;
        }
        in.close();
        while (!kept.isEmpty() && kept.last().trimmed().isEmpty()) kept.removeLast();
    }
    // Trailing blank lines were removed, so exactly one blank line separates the kept text from
    // the rewritten section.
    QString out;
    for (const QString &line : kept) out += line + '\n';
    if (!out.isEmpty()) out += '\n';
    out += '[' + kSection + "]\n";
    int n = 0;
    const Key *keys = Keys(&n);
    for (int i = 0; i < n; ++i) {
        const QString value = OneLine(this->*keys[i].field);
        // A key marked false is written only when changed: voucherpaper appears only when it is
        // not "B5".
        if (keys[i].writtenWhenDefault || value != QString::fromUtf8(keys[i].defaultValue))
            out += QLatin1String(keys[i].name) + '=' + value + '\n';
    }

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous file in place.
    QSaveFile f(filePath_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // also narrows a file an older version wrote
    f.write(out.toUtf8());
    return f.commit();
}

bool SettingsValueAllowed(const QString &text) {
    // Same test that OneLine applies, but it reports instead of stripping, so callers can refuse
    // input rather than alter it.
    return std::none_of(text.cbegin(), text.cend(), IsLineBreakOrControl);
}

QString ProgramDir() {
    if (!programDirOverride.isEmpty()) return programDirOverride;
    const QString env = qEnvironmentVariable("TESSALY_HOME");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    const QString exeDir = QCoreApplication::applicationDirPath();
    // A copy that is not installed and sits in a writable folder keeps its settings beside the
    // executable.
    if (!IsInstalled(exeDir) && QFileInfo(exeDir).isWritable()) return exeDir;
    const QString data = UserDataDir();
    QDir().mkpath(data);
    return data;
}

bool IsInstalled(const QString &exeDir) {
    // Resolved from the executable folder: for /usr/bin this looks for /usr/share/tessaly.
    return QFileInfo(exeDir + QStringLiteral("/../share/tessaly")).isDir();
}

QString UserDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tessaly");
}

void SetProgramDir(const QString &dir) {
    // Made absolute now, so a later change of working directory does not move it; an empty dir
    // clears the override.
    programDirOverride = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString ExecutableName() {
    // completeBaseName drops only the last suffix: tessaly.exe gives tessaly, and the settings
    // file becomes tessaly.ini.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
