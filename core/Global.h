#pragma once
// Settings object and the values that live for the whole run.

#include <QString>

// Machine-local settings, kept in "<executable name>.ini" in the program folder, readable by its
// owner only. Every value is one line of text, trimmed when read; Save() writes the keys, in this
// order, to section "Judge", leaving out line breaks and control characters.
class TGlobal {
  public:
    TGlobal(const QString &programDir, const QString &executableName);
    ~TGlobal();
    TGlobal(const TGlobal &) = delete;
    TGlobal &operator=(const TGlobal &) = delete;

    void Load();
    bool Save() const;
    bool saveOnDestroy = true;  // false: the file is left as it was read
    QString FilePath() const { return filePath_; }

    QString server_name;                                  // database server's host (PostgreSQL)
    QString strfd;                                        // carried, unused
    QString strzdjf;                                      // carried, unused
    QString strlab1, strlab2, strlab3, strlab4, strlab5;  // carried, unused
    QString strjfz;       // consumption per point, whole yuan (mirror of fy_qtcsb.dxhjezjf)
    QString stryjezjf;    // "1" when a conversion's remainder carries over (mirror of fy_qtcsb.strkz)
    QString strfdxr;      // "Y" when SMS sending is on
    QString strdxgg;      // signature appended to every SMS text
    QString icom;         // serial port of the SMS modem: a number or a device path
    QString strdxnr;      // SMS text offered by default
    QString strautopath;  // folder of the automatic backups
    QString strbakfs;     // automatic backups kept (the newest), besides one a month for a year
    QString strjczy;      // operator code of the last login attempt, offered at the next login
    // Paper of this counter's voucher printer: "B5" (a strip of a B5 sheet), "80" or "58" (a roll
    // that many millimetres wide).
    QString voucherpaper;
    // Database password for engines that need one (formerly built into the program). SQLite needs
    // none: the built-in value is never written, one set by hand is kept.
    QString strdbmm;
    // The database engine: "SQLite" (the file under the program folder) or "PostgreSQL" (a server
    // named by server_name, dbport, dbname and dbuser; an empty user is the login name).
    QString dbengine;
    QString dbport;
    QString dbname;
    QString dbuser;
    // The password for the server: the setting when one was set by hand, otherwise none (libpq
    // then reads the user's .pgpass).
    QString DatabasePassword() const;

  private:
    struct Key;
    static const Key *Keys(int *count);
    QString filePath_;
};

// Shop parameters: a copy of the single row of fy_qtcsb.
struct TShopParams {
    int dleft = 0;        // left margin of printed vouchers, in layout pixels
    int dyfs = 0;         // copies printed of each voucher; 0 prints none
    QString strgsmc;      // shop name on vouchers
    QString strgsdz;      // shop address
    QString strgsdh;      // shop telephone
    QString strqtxx;      // other text printed on vouchers
    double dyetx = 0;     // low balance: members below it are reminded
    double dxhjezjf = 0;  // consumption that earns one point, yuan
    QString strkz;        // "是" when the remainder of a points conversion carries over
};

// Whether `text` can be a settings value as it is: no line breaks, no control characters.
bool SettingsValueAllowed(const QString &text);

extern TGlobal *Global;
extern QString CurrentOperator;
extern QString CurrentUserId;
extern TShopParams ShopParams;
extern bool SmsReady;

// Program folder: --home or TESSALY_HOME when given, else the executable's folder, unless the
// program is installed (a share/tessaly folder beside its bin) or its folder is not writable: then
// the user's data folder, created when missing.
QString ProgramDir();
// Whether the executable in `exeDir` is an installed one (its data files under ../share/tessaly).
bool IsInstalled(const QString &exeDir);
// ~/.local/share/tessaly (or under XDG_DATA_HOME).
QString UserDataDir();
void SetProgramDir(const QString &dir);
// Executable's base name (the settings file is named after it).
QString ExecutableName();
