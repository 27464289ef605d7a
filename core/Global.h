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
    QString FilePath() const { return filePath_; }

    QString server_name;
    QString strfd;
    QString strzdjf;
    QString strlab1, strlab2, strlab3, strlab4, strlab5;
    QString strjfz;
    QString stryjezjf;
    QString strfdxr;
    QString strdxgg;
    QString icom;
    QString strdxnr;
    QString strautopath;
    QString strjczy;
    // Database password for engines that need one (formerly built into the program). SQLite needs
    // none: the built-in value is never written, one set by hand is kept.
    QString strdbmm;

  private:
    struct Key;
    static const Key *Keys(int *count);
    QString filePath_;
};

// Shop parameters: a copy of the single row of fy_qtcsb.
struct TShopParams {
    int dleft = 0;
    int dyfs = 0;
    QString strgsmc;
    QString strgsdz;
    QString strgsdh;
    QString strqtxx;
    double dyetx = 0;
    double dxhjezjf = 0;
    QString strkz;
};

// Whether `text` can be a settings value as it is: no line breaks, no control characters.
bool SettingsValueAllowed(const QString &text);

extern TGlobal *Global;
extern QString CurrentOperator;
extern QString CurrentUserId;
extern TShopParams ShopParams;
extern bool SmsReady;

// Program folder: the executable's folder unless --home or TESSALY_HOME names another.
QString ProgramDir();
void SetProgramDir(const QString &dir);
// Executable's base name (the settings file is named after it).
QString ExecutableName();
