#pragma once
// Editing a member's record after issue.

#include <optional>

#include "cards/memberform.h"

// A member's record as the editing window read it. Deposit and balance are not part of it: they
// change only by top-up, consumption and conversion, and a value read earlier would overwrite a
// newer one.
struct MemberEdit : MemberDetails {
    QString sfky;
    std::optional<QString> fymm;  // the new password as stored; none keeps the stored one
    std::optional<double> fyjf;   // written only when the operator changed the points
};

// 修改会员: one update of the member row (auto-upgrade on, the scheme's stored description,
// the name's initials). Refusals throw EntryError ("fydj", "sfky", "fykh"); a card that is gone
// throws DbError.
void SaveMemberEdit(Tdbhouse &db, const MemberEdit &e);

// 会员信息修改 — editing of a member's record and expiry reminders
class TFormxgfyk : public TMemberForm {
    Q_OBJECT
  public:
    // Loads the member as stored now.
    explicit TFormxgfyk(const QString &fykh, QWidget *parent = nullptr);

  protected:
    void Save() override;
    void Print() override;

  private:
    void Load(const QString &fykh);
    MemberEdit ReadForm();

    QString fykh_;    // the card as loaded
    QString points_;  // the points as loaded
    QString sfky_;
};
