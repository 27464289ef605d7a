/*
 * Checks menu-entry rights against the yhqxb table. A window is tagged with its entry as a dynamic
 * property. RequireRightOf finds the nearest tagged ancestor and queries the right at the moment
 * it is called.
 */
#include "ui/rightcheck.h"

#include <QVariant>
#include <QWidget>

#include "core/Global.h"
#include "data/dbware.h"
#include "ui/entry.h"

namespace {
const char *const kRightEntry = "tessalyRightEntry";

std::function<void()> &Hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

bool HoldsRight(Tdbhouse &db, const QString &op, const QString &entry) {
    return db.Scalar(QStringLiteral("select count(*) from yhqxb where loginuser= :op and funcename= :entry"),
                     {{"op", op}, {"entry", entry}})
               .toInt() > 0;
}

void SetRightEntry(QWidget *window, const QString &entry) {
    window->setProperty(kRightEntry, entry);
}

QString RightEntryOf(const QWidget *widget) {
    // Walks up through the parents, so a dialog parented to a tagged screen takes that screen's
    // entry; the nearest tag wins.
    for (; widget; widget = widget->parentWidget())
        if (const QVariant v = widget->property(kRightEntry); v.isValid()) return v.toString();
    return {};
}

void RequireRightOf(const QWidget *widget) {
    const QString entry = RightEntryOf(widget);
    // An untagged window needs no right.
    if (entry.isEmpty()) return;
    // With no database connection, the right is refused rather than assumed.
    if (!dbhouse || !HoldsRight(*dbhouse, CurrentOperator, entry))
        throw EntryError(QStringLiteral("您没有此操作权限"), QString());
}

void SetRightsChangedHook(std::function<void()> hook) {
    Hook() = std::move(hook);
}

void RightsChanged() {
    // With no hook set, the change is ignored.
    if (Hook()) Hook()();
}
