/*
 * Audits the member books by recomputing each card's balance, deposit, cumulative spend, points,
 * counts and carry from its history and comparing them with the stored member row, then runs
 * table-wide checks on settlements, payments, serials, stock and opening rows. Ledger reads the
 * members and, for an audit, the lives closed since the audit began. It writes each one's chain of
 * card numbers into the temporary table ledger_seg, and every sum then joins history rows to those
 * segments by card and moment. AuditLedger gathers all findings inside one read transaction, and
 * WriteLedgerOpening uses the same sums to write opening rows that make computed equal stored.
 * Marker rows with an empty card and kind record the moments at which openings were written, and
 * the latest 核对期初 marker bounds which records are checked.
 */
#include "data/ledger.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include <QHash>
#include <QMap>
#include <QSet>

#include "core/Global.h"
#include "core/clock.h"
#include "core/convert.h"
#include "data/dbware.h"
#include "data/schema.h"

namespace {
// The card left out of every member read and of the settlement balance check.
const QString kWalkIn = QStringLiteral("0000");
// The end of a current member's life. Moments are compared as text, so this bounds every stored
// moment from above.
const QString kForever = QStringLiteral("9999-12-31 23:59:59");

// Card numbers and service names are keyed case-folded, so two spellings that differ only in case
// reach the same member or service.
QString Fold(const QString &s) {
    return s.toCaseFolded();
}

// The figures of a member row. All but the carry are sums: their history's changes plus the
// opening rows of their kind in fy_bdjlb.
enum Figure { Balance, Deposit, Cumulative, Points, TotalPoints, Counts, Carry, kFigures };
// caption labels a finding, column is the member row's stored field, and kind is the lx value of
// that figure's opening rows in fy_bdjlb. decimals sets both the comparison tolerance and the
// rounding shown.
struct FigureDef {
    const char *caption, *column, *kind;
    int decimals;
};
// Indexed by Figure, so the order must match the enum. ReadMembers reads the stored columns in
// this order from column 3 on.
const FigureDef kFigureDefs[kFigures] = {
    {"卡余额", "kxhje", "余额", 2},
    {"储值金额", "ckje", "储值", 2},
    {"累计消费金额", "ljxhje", "累计消费", 2},
    {"会员积分", "fyjf", "积分", 3},
    {"累计积分", "fyzjf", "累计积分", 3},
    {"可用次数", "ycs", "可用次数", 3},
    {"未积分消费额", "bcyjedh", "未积分", 3},
};
const QString kServiceCounts = QStringLiteral("服务次数：");
// The reason of the marker whose latest moment starts the audited period, also used as an opening
// reason by LedgerOpenings.
const QString kAuditStart = QStringLiteral("核对期初");

// The tolerance is half a unit of the last kept decimal. With 2 decimals, 10.004 against 10 gives
// 0.004 < 0.005 and no difference, while 10.005 differs. The SQL thresholds 0.005 and 0.0005 below
// match this for 2 and 3 decimals.
bool Differs(double a, double b, int decimals) {
    return std::fabs(a - b) >= 0.5 * std::pow(10.0, -decimals);
}

QString Shown(double v, int decimals) {
    return FormatGeneral(RoundTo(decimals, v));
}

// One service's counts, kept under its folded key with a spelling kept for display.
struct ServiceCount {
    QString name;
    double counts = 0;
};

// Where a carry was written: its moment, then opening rows (0) before settlements (1), then entry order.
struct CarryAt {
    QString moment;
    // A source of -1 with an empty moment orders the default before any row read, so the first row
    // FindCarry sees always becomes the carry.
    int source = -1;
    qint64 iid = 0;
    std::strong_ordering operator<=>(const CarryAt &) const = default;
};

// A member, or a life that closed since the audit began: a card returned (its refund) or a number
// re-issued (the balance it carried over), whose history must explain that one figure.
enum class Life { Member, Returned, Reissued };

// stored holds the member row's figures; for a closed life it holds only Balance, the amount
// refunded or carried over. computed is built up by the Sum steps of Ledger::Compute.
struct Member {
    QString card, name, level;
    Life life = Life::Member;
    QString until = kForever;  // the moment a closed life ended
    double stored[kFigures] = {}, computed[kFigures] = {};
    QMap<QString, ServiceCount> storedCounts, computedCounts;  // by folded service name
    CarryAt carryAt;                                           // where the computed carry was written
};

// Where a card number's current life began: its issue, its import, or the re-issue that gave it
// the number (then `fromCard` held the card until `fromUntil`).
struct LifeStart {
    // issueSerial is set only for an issue, and fromCard and fromUntil only for a re-issue.
    // Moments are text and compare as text.
    QString moment, issueSerial, fromCard, fromUntil;
};
using Starts = QHash<QString, std::vector<LifeStart>>;

// Gathers, per folded card number, every moment at which a life could start: each issue money-in
// row, each distinct import moment and each re-issue under its new number. A card may collect
// several starts, and ChainOf picks the latest one not after the moment it asks for.
Starts ReadStarts(Tdbhouse &db) {
    Starts starts;
    TQuery q(db, QStringLiteral("ledger"));
    q.Open(QStringLiteral("select fykh,jfsj,jylsh from fy_czb where ckbz='办卡充值'"));
    for (q.First(); !q.Eof(); q.Next())
        starts[Fold(q.Value(q.RecNo(), 0).toString())].push_back(
            {q.Value(q.RecNo(), 1).toString(), q.Value(q.RecNo(), 2).toString(), {}, {}});
    // Grouping by card and moment gives one start per import, however many opening rows that
    // import wrote.
    q.Open(QStringLiteral("select fykh,sj from fy_bdjlb where lb='导入' group by fykh,sj"));
    for (q.First(); !q.Eof(); q.Next())
        starts[Fold(q.Value(q.RecNo(), 0).toString())].push_back(
            {q.Value(q.RecNo(), 1).toString(), {}, {}, {}});
    // Re-issues written before they kept their moment hold only the day.
    q.Open(
        QStringLiteral("select fykh,xfykh,coalesce(sj,hkrq||' 00:00:00'),coalesce(sj,hkrq||' 23:59:59') "
                       "from fy_hkb"));
    // Keyed by the new number xfykh. The old number fykh and the end of its life are what ChainOf
    // follows next. The day-only fallback makes the new life start at the day's first second and
    // the old one end at its last.
    for (q.First(); !q.Eof(); q.Next())
        starts[Fold(q.Value(q.RecNo(), 1).toString())].push_back({q.Value(q.RecNo(), 2).toString(),
                                                                  {},
                                                                  q.Value(q.RecNo(), 0).toString(),
                                                                  q.Value(q.RecNo(), 3).toString()});
    q.Close();
    return starts;
}

struct Segment {
    QString card, from, until, issueSerial;
};

// The numbers a member's card went by, newest first, each with the moments it was theirs.
std::vector<Segment> ChainOf(const QString &card, const QString &end, const Starts &starts) {
    // Walks backwards. For the current number it takes the latest start at or before `until`, and
    // a re-issue start sends the walk on to the old number, whose life ends at the re-issue's
    // fromUntil. Example: card B re-issued from A at moment T, with A issued at S before T, gives
    // the chain {B, T, end} then {A, S, T}. The walk stops there because an issue has no fromCard.
    // When no start is found, from is empty text, which matches every earlier moment.
    std::vector<Segment> chain;
    QString number = card, until = end;
    for (int hops = 0; hops < 50; ++hops) {  // a loop of re-issues ends here
        const LifeStart *latest = nullptr;
        const auto found = starts.constFind(Fold(number));
        if (found != starts.cend())
            for (const LifeStart &s : *found)
                if (s.moment <= until && (!latest || s.moment > latest->moment)) latest = &s;
        // issueSerial stays empty for imports and re-issues, so SumMoneyIn and SumChanges find no
        // issue rows by serial for such a segment.
        chain.push_back({number, latest ? latest->moment : QStringLiteral(""), until,
                         latest ? latest->issueSerial : QStringLiteral("")});
        if (!latest || latest->fromCard.isEmpty()) break;
        until = latest->fromUntil;
        number = latest->fromCard;
    }
    return chain;
}

// An invalid moment, as when no marker exists, becomes empty text. Every stored moment compares at
// or above it, so `>= :since` then selects all rows.
QString MomentText(const QDateTime &t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("");
}

// A stored-value movement with its balance before and after (1), or an amount added: an opening
// row, which comes before the movements of its second (0), or a conversion, which follows the
// consumption that made it (2).
struct Move {
    // before carries the amount added for kinds 0 and 2; after is read only for kind 1.
    QString moment, serial;
    int kind = 1;
    double before = 0, after = 0;
};

// Movements whose serials share their kind and operator were committed in serial order; each
// re-issue (named by its new number) stands alone, and conversions carry no serial.
QString StreamOf(const Move &m) {
    // A re-issue to card B has serial "#B" and forms a stream of its own. An empty serial maps to
    // its kind number, so all conversions of one second share the stream "2". Any other serial
    // yields the stream made of its characters 0–1 and 8–10.
    if (m.serial.startsWith(u'#')) return m.serial;  // a re-issue: one of its own
    return m.serial.isEmpty() ? QString::number(m.kind) : m.serial.left(2) + m.serial.mid(8, 3);
}

// Looks for an order of the movements of one second that chains from `balance` (any first one
// when the balance is not known yet), each stream in its serial order, a conversion adding to the
// balance wherever it falls: the serials of several counters and kinds do not tell their order
// within a second. `moves` are sorted by serial.
struct SecondOrder {
    // A depth-first search over candidate orders. `order` holds the indices into `moves` placed so
    // far and `used` marks them. `budget` caps the calls; once it is spent every call fails, and
    // ChainBreaks falls back to its greedy walk.
    const std::vector<Move> &moves;
    std::vector<std::size_t> order;
    // Sized from `moves`, so `moves` must stay declared before it.
    std::vector<bool> used = std::vector<bool>(moves.size());
    int budget = 20000;

    // At each step only the earliest unused move of each stream is a candidate, because `moves`
    // are in serial order and `heads` skips the later ones of a stream already seen. Once the
    // balance is known, a movement must start from it. A conversion adds its amount and leaves
    // `known` as it was. Each failed branch is undone before the next is tried, so a false result
    // leaves `order` empty.
    bool Place(bool known, double balance) {
        if (order.size() == moves.size()) return true;
        if (--budget < 0) return false;
        QSet<QString> heads;
        for (std::size_t k = 0; k < moves.size(); ++k) {
            if (used[k]) continue;
            const Move &m = moves[k];
            if (heads.contains(StreamOf(m))) continue;
            heads.insert(StreamOf(m));
            const bool conversion = m.kind == 2;
            if (!conversion && known && Differs(m.before, balance, 2)) continue;
            used[k] = true;
            order.push_back(k);
            if (Place(known || !conversion, conversion ? balance + m.before : m.after)) return true;
            order.pop_back();
            used[k] = false;
        }
        return false;
    }
};

// members_ holds current members sorted by card, followed by any closed lives. The owner numbers
// in ledger_seg are indices into members_, which every Sum step reaches through Owner.
class Ledger {
  public:
    explicit Ledger(Tdbhouse &db) : db_(db) {}

    // Reads the member rows (and the lives closed since the audit began, when `closedLives`), lays
    // out their histories in the temporary table ledger_seg and sums them.
    void Compute(bool closedLives) {
        // ReadMembers and ReadClosedLives must run before WriteSegments, since segment owners are
        // positions in members_. Each Sum step only reads ledger_seg and adds to its own figures.
        ReadMembers();
        if (closedLives) ReadClosedLives();
        WriteSegments();
        SumMoneyIn();
        SumChanges();
        SumSummaries();
        SumConversions();
        SumCountUses();
        SumRedemptions();
        FindCarry();
        // Counts ends as its own 可用次数 opening rows plus every service's computed counts, which is
        // what the member row's total is compared with.
        for (Member &m : members_)
            for (const ServiceCount &c : m.computedCounts) m.computed[Counts] += c.counts;
    }

    std::vector<Member> &Members() { return members_; }
    QList<LedgerFinding> &Orphans() { return orphans_; }

    // Per owner and product, sums the quantities bought and the quantities reversed (negative
    // quantities) on lines with zero xhcs within the owner's segments. It keeps the pairs whose
    // reversals exceed purchases by more than the 3-decimal tolerance. The trailing true makes
    // each finding a warning.
    QList<LedgerFinding> ReversalWarnings() {
        QList<LedgerFinding> out;
        TQuery q(db_, QStringLiteral("ledger"));
        q.Open(QStringLiteral(
            "select s.owner,m.spmc,sum(case when m.sl>0 then m.sl else 0 end),sum(case when m.sl<0 then "
            "-m.sl "
            "else 0 end) from ledger_seg s join fy_xhmxb m on m.fykh=s.fykh and m.sj>=s.lo and m.sj<=s.hi "
            "where m.xhcs=0 group by s.owner,m.spmc having sum(case when m.sl<0 then -m.sl else 0 end)>"
            "sum(case when m.sl>0 then m.sl else 0 end)+0.0005 order by s.owner,m.spmc"));
        for (q.First(); !q.Eof(); q.Next()) {
            // A closed life's rows are also its member's.
            if (members_[q.Value(q.RecNo(), 0).toInt()].life != Life::Member) continue;
            out << LedgerFinding{members_[q.Value(q.RecNo(), 0).toInt()].card,
                                 QStringLiteral("冲正多于购买：") + q.Value(q.RecNo(), 1).toString(),
                                 QStringLiteral("购买") + Shown(q.Value(q.RecNo(), 2).toDouble(), 3),
                                 QStringLiteral("冲正") + Shown(q.Value(q.RecNo(), 3).toDouble(), 3), true};
        }
        q.Close();
        return out;
    }

    // Every stored-value movement of a card chains: the balance before one is the balance after
    // the one before it, with conversions and opening rows in between added. Movements in one
    // second may have been written in any order: the one that chains is taken first.
    QList<LedgerFinding> ChainBreaks(const QString &since) {
        // Collects, per owner and since `since`, five kinds of rows. Money-in rows and settlements
        // become movements with balances before and after. The re-issue that ends a segment
        // becomes a movement whose before and after are both the amount carried over. Conversions
        // and balance opening rows become amounts added. The walk then goes second by second,
        // keeping the balance expected next.
        std::vector<std::vector<Move>> moves(members_.size());
        TQuery q(db_, QStringLiteral("ledger"));
        q.Open(
            QStringLiteral(
                "select s.owner,c.jfsj,c.jylsh,1,c.yye,c.yye+c.kxhje from ledger_seg s join fy_czb c on "
                "c.fykh=s.fykh and c.jfsj>=s.lo and c.jfsj<=s.hi where c.ckbz in ('办卡充值','储值卡充值') "
                "and c.jfsj>= :since union all select s.owner,h.sj,h.pzhm,1,h.yye,h.xye from ledger_seg s "
                "join fy_xhhzb h on h.fykh=s.fykh and h.sj>=s.lo and h.sj<=s.hi where h.yye is not null and "
                "h.xye is not null and h.sj>= :since union all select "
                "s.owner,h.sj,'#'||h.xfykh,1,h.ykxhje,h.ykxhje "
                "from ledger_seg s join fy_hkb h on h.fykh=s.fykh and h.sj=s.hi where h.sj>= :since union "
                "all select s.owner,z.sj,'',2,z.zhje,0 from ledger_seg s join fy_zdzjeb z on "
                "z.fykh=s.fykh and z.sj>=s.lo and z.sj<=s.hi where z.sj>= :since union all select "
                "s.owner,b.sj,'',0,b.bdsl,0 from ledger_seg s join fy_bdjlb b on b.fykh=s.fykh and "
                "b.sj>=s.lo and b.sj<=s.hi where b.lx='余额' and b.lb<>'清除' and b.sj>= :since"),
            {{"since", since}});
        for (q.First(); !q.Eof(); q.Next()) {
            const int owner = q.Value(q.RecNo(), 0).toInt();
            if (members_[owner].life == Life::Reissued) continue;  // its moves are its member's
            moves[owner].push_back({q.Value(q.RecNo(), 1).toString(), q.Value(q.RecNo(), 2).toString(),
                                    q.Value(q.RecNo(), 3).toInt(), Number(q, q.RecNo(), 4),
                                    Number(q, q.RecNo(), 5)});
        }
        q.Close();
        QList<LedgerFinding> out;
        for (std::size_t owner = 0; owner < moves.size(); ++owner) {
            std::vector<Move> &list = moves[owner];
            // Sorting by moment groups each second together, and the serial order within it is
            // where the search starts from.
            std::stable_sort(list.begin(), list.end(), [](const Move &a, const Move &b) {
                return std::tie(a.moment, a.serial) < std::tie(b.moment, b.serial);
            });
            // The balance stays unknown until the first movement is placed, so a card's first
            // movement since `since` is never reported.
            bool known = false;
            double balance = 0;
            for (std::size_t i = 0; i < list.size();) {
                std::size_t end = i;
                while (end < list.size() && list[end].moment == list[i].moment) ++end;
                // Openings come first; a conversion follows its consumption, somewhere in the second.
                std::vector<Move> chained;
                for (std::size_t k = i; k < end; ++k)
                    if (list[k].kind == 0)
                        balance += list[k].before;
                    else
                        chained.push_back(list[k]);
                std::stable_sort(chained.begin(), chained.end(),
                                 [](const Move &a, const Move &b) { return a.serial < b.serial; });
                SecondOrder search{chained, {}};
                // When no order chains, or the budget runs out, the loop below takes the first
                // movement that starts from the current balance each time. It reports a break only
                // when none does.
                const bool ordered = search.Place(known, balance);
                if (ordered) {
                    std::vector<Move> inOrder;
                    for (std::size_t k : search.order) inOrder.push_back(chained[k]);
                    chained = inOrder;
                }
                double conversions = 0;
                // In the chained order, conversions add as they come. The greedy walk never picks
                // them, and adds them all once only conversions remain.
                while (!chained.empty()) {
                    auto next = ordered
                                    ? chained.begin()
                                    : std::find_if(chained.begin(), chained.end(), [&](const Move &m) {
                                          return m.kind == 1 && (!known || !Differs(m.before, balance, 2));
                                      });
                    if (next != chained.end() && next->kind == 2) {
                        balance += next->before;
                        chained.erase(next);
                        continue;
                    }
                    // Nothing starts from the expected balance. The first movement left is
                    // reported, with its recorded before against the expected balance, and the
                    // walk resumes from its after, so one break does not spread over the rest of
                    // the history.
                    if (next == chained.end()) {
                        next = std::find_if(chained.begin(), chained.end(),
                                            [](const Move &m) { return m.kind == 1; });
                        if (next == chained.end()) {  // only conversions are left
                            for (const Move &m : chained) conversions += m.before;
                            break;
                        }
                        out << LedgerFinding{
                            members_[owner].card,
                            QStringLiteral("储值余额不连续：") + (next->serial.startsWith(u'#')
                                                                      ? QStringLiteral("补卡 ") + next->moment
                                                                      : next->serial),
                            Shown(next->before, 2), Shown(balance, 2)};
                    }
                    balance = next->after;
                    known = true;
                    chained.erase(next);
                }
                // Conversions left over by the greedy walk count toward the next second's starting
                // balance.
                balance += conversions;
                i = end;
            }
        }
        return out;
    }

  private:
    // Runs `sql` without parameters and calls `row` with the query and row number of each fetched
    // row.
    template <typename F>
    void Each(const QString &sql, F &&row) {
        TQuery q(db_, QStringLiteral("ledger"));
        q.Open(sql);
        for (q.First(); !q.Eof(); q.Next()) row(q, q.RecNo());
        q.Close();
    }
    // Expects column 0 to hold an owner written by WriteSegments, an index into members_.
    Member &Owner(const TQuery &q, int row) { return members_[q.Value(row, 0).toInt()]; }
    // A null cell reads as 0, so a sum over null values adds nothing.
    static double Number(const TQuery &q, int row, int column) { return q.Value(row, column).toDouble(); }

    // Reads the stored figures through coalesce, in kFigureDefs order after card, name and level.
    // index_ maps each folded card to its position, for matching the service counts below.
    void ReadMembers() {
        QString columns;
        for (const FigureDef &f : kFigureDefs)
            columns += QStringLiteral(",coalesce(%1,0)").arg(QLatin1String(f.column));
        TQuery q(db_, QStringLiteral("ledger"));
        q.Open(QStringLiteral("select fykh,fyxm,fydj%1 from fy_khkhb where fykh<> :walkin order by fykh")
                   .arg(columns),
               {{"walkin", kWalkIn}});
        for (q.First(); !q.Eof(); q.Next()) {
            Member m;
            m.card = q.Value(q.RecNo(), 0).toString();
            m.name = q.Value(q.RecNo(), 1).toString();
            m.level = q.Value(q.RecNo(), 2).toString();
            for (int f = 0; f < kFigures; ++f) m.stored[f] = Number(q, q.RecNo(), 3 + f);
            index_.insert(Fold(m.card), int(members_.size()));
            members_.push_back(m);
        }
        // Service counts come from fy_csxhxmb_bak summed per card and service. A card with no
        // member row is an orphan, reported only when its counts are non-zero at 3 decimals.
        q.Open(QStringLiteral("select fykh,fwmc,sum(kycs) from fy_csxhxmb_bak where fykh<> :walkin group by "
                              "fykh,fwmc"),
               {{"walkin", kWalkIn}});
        for (q.First(); !q.Eof(); q.Next()) {
            const QString card = q.Value(q.RecNo(), 0).toString(), service = q.Value(q.RecNo(), 1).toString();
            const double counts = Number(q, q.RecNo(), 2);
            const auto owner = index_.constFind(Fold(card));
            if (owner == index_.cend()) {
                if (Differs(counts, 0, 3))
                    orphans_ << LedgerFinding{card, kServiceCounts + service, Shown(counts, 3),
                                              QStringLiteral("0（没有此会员）")};
                continue;
            }
            // Names that fold together add up under one key, and the last spelling read is the one
            // shown.
            ServiceCount &c = members_[*owner].storedCounts[Fold(service)];
            c.name = service;
            c.counts += counts;
        }
        q.Close();
    }

    // Card, name and the balance the life closed with are the first three columns of `q`.
    void AddClosedLife(const TQuery &q, Life life, const QString &until) {
        // A closed life is not entered in index_, so service counts never attach to it. Its chain
        // ends at `until`, and only its balance is compared.
        Member m;
        m.card = q.Value(q.RecNo(), 0).toString();
        m.name = q.Value(q.RecNo(), 1).toString();
        m.life = life;
        m.until = until;
        m.stored[Balance] = Number(q, q.RecNo(), 2);
        members_.push_back(m);
    }

    // Returns written by older programs kept only their day, and are not checked.
    void ReadClosedLives() {
        // Only lives closed at or after the audit start are read. With no marker, since is empty
        // and every return and re-issue with a moment is read.
        const QString since = MomentText(AuditStart(db_));
        TQuery q(db_, QStringLiteral("ledger"));
        q.Open(QStringLiteral("select fykh,fyxm,tkje,sj from fy_tkb where sj>= :since and fykh<> :walkin "
                              "order by sj"),
               {{"since", since}, {"walkin", kWalkIn}});
        for (q.First(); !q.Eof(); q.Next())
            AddClosedLife(q, Life::Returned, q.Value(q.RecNo(), 3).toString());
        q.Open(QStringLiteral("select fykh,fyxm,ykxhje,sj from fy_hkb where sj>= :since and fykh<> :walkin "
                              "order by sj"),
               {{"since", since}, {"walkin", kWalkIn}});
        for (q.First(); !q.Eof(); q.Next()) {
            // The life that ends is the old number fykh, and the balance it carried over, ykxhje,
            // is the figure its history must explain.
            AddClosedLife(q, Life::Reissued, q.Value(q.RecNo(), 3).toString());
        }
        q.Close();
    }

    // The temp table is emptied on each run, so one connection can compute again. The index serves
    // the joins by card that every Sum step makes.
    void WriteSegments() {
        db_.Exec(QStringLiteral("create temp table if not exists ledger_seg(owner integer,fykh %1,lo text,hi "
                                "text,locp text,jylsh text)")
                     .arg(KeyTextType(db_)));
        db_.Exec(QStringLiteral("create index if not exists ledger_seg_fykh on ledger_seg(fykh)"));
        db_.Exec(QStringLiteral("delete from ledger_seg"));
        // Uses and points before the record of changes began are inside its opening rows.
        const QString recordStart = MomentText(ChangeRecordStart(db_));
        const Starts starts = ReadStarts(db_);
        // Each segment of the member's chain gets one row with the member's index as owner. A
        // current member's chain runs to kForever, while a closed life's chain stops at the moment
        // it closed.
        for (int i = 0; i < int(members_.size()); ++i)
            for (const Segment &s : ChainOf(members_[i].card, members_[i].until, starts))
                db_.Exec(QStringLiteral("insert into ledger_seg(owner,fykh,lo,hi,locp,jylsh) "
                                        "values(:owner,:fykh,:lo,:hi,:locp,:jylsh)"),
                         {{"owner", i},
                          {"fykh", s.card},
                          {"lo", s.from},
                          {"hi", s.until},
                          {"locp", std::max(s.from, recordStart)},
                          {"jylsh", s.issueSerial}});
    }

    // Issues and top-ups credit the balance; the issue's payment, less the counts sold with it, is
    // the deposit.
    void SumMoneyIn() {
        Each(QStringLiteral(
                 "select s.owner,sum(case when c.ckbz in ('办卡充值','储值卡充值') then c.kxhje else 0 "
                 "end),sum(case when c.ckbz='办卡充值' then c.ckje else 0 end) from ledger_seg s join "
                 "fy_czb c on c.fykh=s.fykh and c.jfsj>=s.lo and c.jfsj<=s.hi group by s.owner"),
             [this](const TQuery &q, int row) {
                 Owner(q, row).computed[Balance] += Number(q, row, 1);
                 Owner(q, row).computed[Deposit] += Number(q, row, 2);
             });
        // The issue's own count rows are found through the segment's issue serial, so only
        // segments that began with an issue subtract anything, namely the bdje of those rows.
        Each(QStringLiteral(
                 "select s.owner,sum(b.bdje) from ledger_seg s join fy_bdjlb b on b.fykh=s.fykh and "
                 "b.jylsh=s.jylsh where s.jylsh<>'' and b.lb='办卡' and b.lx='次数' group by s.owner"),
             [this](const TQuery &q, int row) { Owner(q, row).computed[Deposit] -= Number(q, row, 1); });
    }

    // The rows of fy_bdjlb: counts sold, points typed, forfeits and the opening rows. An issue's own
    // rows are found by its serial, as they may be written a moment before its money-in row. Rows
    // of 清除 close lives whose history was deleted, not the member's own.
    void SumChanges() {
        // Rows are summed per owner, kind and service. A 次数 row goes to its service, and any other
        // kind adds to the figure whose kind text equals it, so a kind that matches no figure is
        // ignored.
        Each(QStringLiteral(
                 "select s.owner,b.lx,b.fwmc,sum(b.bdsl) from ledger_seg s join fy_bdjlb b on "
                 "b.fykh=s.fykh and ((b.lb='办卡' and s.jylsh<>'' and b.jylsh=s.jylsh) or "
                 "(b.lb<>'办卡' and b.sj>=s.lo and b.sj<=s.hi)) where b.lx<>'未积分' and b.lb<>'清除' "
                 "group by "
                 "s.owner,b.lx,b.fwmc"),
             [this](const TQuery &q, int row) {
                 Member &m = Owner(q, row);
                 const QString kind = q.Value(row, 1).toString(), service = q.Value(row, 2).toString();
                 const double change = Number(q, row, 3);
                 if (kind == QStringLiteral("次数")) {
                     ServiceCount &c = m.computedCounts[Fold(service)];
                     if (c.name.isEmpty()) c.name = service;
                     c.counts += change;
                     return;
                 }
                 for (int f = 0; f < kFigures; ++f)
                     if (f != Carry && kind == QString::fromUtf8(kFigureDefs[f].kind))
                         m.computed[f] += change;
             });
    }

    // Each settlement takes its card payment ckje off the balance and adds its amount ssje to the
    // cumulative spend. Its points sdjf count wholly toward the total points, but toward the
    // current points only from locp on.
    void SumSummaries() {
        Each(QStringLiteral(
                 "select s.owner,sum(h.ckje),sum(h.ssje),sum(h.sdjf),sum(case when h.sj>=s.locp then "
                 "h.sdjf else 0 end) from ledger_seg s join fy_xhhzb h on h.fykh=s.fykh and "
                 "h.sj>=s.lo and h.sj<=s.hi group by s.owner"),
             [this](const TQuery &q, int row) {
                 Member &m = Owner(q, row);
                 m.computed[Balance] -= Number(q, row, 1);
                 m.computed[Cumulative] += Number(q, row, 2);
                 m.computed[TotalPoints] += Number(q, row, 3);
                 m.computed[Points] += Number(q, row, 4);
             });
    }

    // Conversions written before they kept their moment hold only the day.
    void SumConversions() {
        // A conversion adds zhje to the balance and yxje less ljxhje to the cumulative spend. A
        // row without sj is placed at the first second of its day drq.
        Each(QStringLiteral(
                 "select s.owner,sum(z.zhje),sum(z.yxje-z.ljxhje) from ledger_seg s join fy_zdzjeb z "
                 "on z.fykh=s.fykh and coalesce(z.sj,z.drq||' 00:00:00')>=s.lo and "
                 "coalesce(z.sj,z.drq||' 00:00:00')<=s.hi group by s.owner"),
             [this](const TQuery &q, int row) {
                 Owner(q, row).computed[Balance] += Number(q, row, 1);
                 Owner(q, row).computed[Cumulative] += Number(q, row, 2);
             });
    }

    // Lines from locp on take their xhcs off the service's counts; lines whose xhcs is zero are
    // left out.
    void SumCountUses() {
        Each(QStringLiteral("select s.owner,m.spmc,sum(m.xhcs) from ledger_seg s join fy_xhmxb m on "
                            "m.fykh=s.fykh and m.sj>=s.locp and m.sj<=s.hi where m.xhcs<>0 group by "
                            "s.owner,m.spmc"),
             [this](const TQuery &q, int row) {
                 const QString service = q.Value(row, 1).toString();
                 ServiceCount &c = Owner(q, row).computedCounts[Fold(service)];
                 if (c.name.isEmpty()) c.name = service;
                 c.counts -= Number(q, row, 2);
             });
    }

    // Redemptions from locp on reduce the current points only; the total points keep them.
    void SumRedemptions() {
        Each(QStringLiteral(
                 "select s.owner,sum(j.dhjf) from ledger_seg s join fy_jfdhb j on j.fykh=s.fykh and "
                 "j.sj>=s.locp and j.sj<=s.hi group by s.owner"),
             [this](const TQuery &q, int row) { Owner(q, row).computed[Points] -= Number(q, row, 1); });
    }

    // The carry is no sum: it is what the latest settlement (or opening row) left. Settlements in
    // one second follow their order of entry; one in the same second as an opening row came after it.
    void FindCarry() {
        // Keeps the row that orders last by moment, source and iid, and a tie replaces as well.
        // The carry figure is that row's amount. Example: an opening row and a settlement in the
        // same second compare as (moment, 0, …) < (moment, 1, …), so the settlement's bcyjedh
        // wins.
        const auto latest = [this](const TQuery &q, int row) {
            Member &m = Owner(q, row);
            const CarryAt at{q.Value(row, 1).toString(), q.Value(row, 2).toInt(),
                             q.Value(row, 3).toLongLong()};
            if (at < m.carryAt) return;
            m.carryAt = at;
            m.computed[Carry] = Number(q, row, 4);
        };
        Each(QStringLiteral(
                 "select s.owner,b.sj,0,b.iid,b.bdsl from ledger_seg s join fy_bdjlb b on b.fykh=s.fykh "
                 "and b.sj>=s.lo and b.sj<=s.hi where b.lx='未积分'"),
             latest);
        // Only settlements with bcyjedh set take part.
        Each(QStringLiteral("select s.owner,h.sj,1,h.iid,h.bcyjedh from ledger_seg s join fy_xhhzb h on "
                            "h.fykh=s.fykh and h.sj>=s.lo and h.sj<=s.hi where h.bcyjedh is not null"),
             latest);
    }

    Tdbhouse &db_;
    std::vector<Member> members_;
    QHash<QString, int> index_;
    QList<LedgerFinding> orphans_;
};

// A closed life is compared only on its balance: the refund or carried-over amount against what
// its history leaves. A member is compared on every figure, then per service over the union of
// stored and computed names, where a service missing on one side counts as 0.
QList<LedgerFinding> MemberDifferences(const Member &m) {
    QList<LedgerFinding> out;
    if (m.life != Life::Member) {
        if (Differs(m.stored[Balance], m.computed[Balance], 2))
            out << LedgerFinding{m.card,
                                 m.life == Life::Returned ? QStringLiteral("退卡金额与退卡时卡余额不同")
                                                          : QStringLiteral("补卡转入余额与补卡时卡余额不同"),
                                 Shown(m.stored[Balance], 2), Shown(m.computed[Balance], 2)};
        return out;
    }
    for (int f = 0; f < kFigures; ++f) {
        const FigureDef &d = kFigureDefs[f];
        if (Differs(m.stored[f], m.computed[f], d.decimals))
            out << LedgerFinding{m.card, QString::fromUtf8(d.caption), Shown(m.stored[f], d.decimals),
                                 Shown(m.computed[f], d.decimals)};
    }
    QMap<QString, ServiceCount> services = m.computedCounts;
    for (auto s = m.storedCounts.cbegin(); s != m.storedCounts.cend(); ++s)
        if (!services.contains(s.key())) services.insert(s.key(), {s->name, 0});
    for (auto s = services.cbegin(); s != services.cend(); ++s) {
        const double stored = m.storedCounts.value(s.key()).counts;
        if (Differs(stored, s->counts, 3))
            out << LedgerFinding{m.card, kServiceCounts + s->name, Shown(stored, 3), Shown(s->counts, 3)};
    }
    return out;
}

// Works like Ledger::Each but takes parameters and needs no Ledger.
template <typename F>
void EachRow(Tdbhouse &db, const QString &sql, const Params &params, F &&row) {
    TQuery q(db, QStringLiteral("ledger"));
    q.Open(sql, params);
    for (q.First(); !q.Eof(); q.Next()) row(q, q.RecNo());
    q.Close();
}

QString Text(const TQuery &q, int row, int column) {
    return q.Value(row, column).toString();
}
// A null amount shows as 无 rather than 0, so a missing value stays visible in the finding.
QString Money(const TQuery &q, int row, int column) {
    return q.Value(row, column).isNull() ? QStringLiteral("无") : Shown(q.Value(row, column).toDouble(), 2);
}

// Each summary against its lines and its payment row, from `since` on.
void CheckSummaries(Tdbhouse &db, const Params &since, QList<LedgerFinding> &out) {
    // The statement returns only the summaries with some mismatch, using the same tolerances as
    // Differs, and the handler names each mismatch. A null l.n means that no line carries the
    // summary's pzhm. Columns: 3 ysje, 4 ssje, 5 payment parts added up, 6 xhcs, 8 line amounts, 9
    // line uses.
    EachRow(
        db,
        QStringLiteral(
            "select "
            "h.pzhm,h.fykh,h.fkfs,h.ysje,h.ssje,coalesce(h.xsje,0)+coalesce(h.ckje,0)+coalesce(h.xykje,0)+"
            "coalesce(h.djjfkje,0),h.xhcs,l.n,l.amount,l.uses from fy_xhhzb h left join (select "
            "pzhm,count(*) "
            "as n,sum(hjje) as amount,sum(xhcs) as uses from fy_xhmxb group by pzhm) l on l.pzhm=h.pzhm "
            "where (l.n is null or abs(h.ysje-h.ssje)>=0.005 or (h.fkfs='次数' and "
            "abs(h.xhcs-l.uses)>=0.0005) "
            "or (h.fkfs<>'次数' and (abs(coalesce(h.xsje,0)+coalesce(h.ckje,0)+coalesce(h.xykje,0)+"
            "coalesce(h.djjfkje,0)-h.ssje)>=0.005 or abs(h.ssje-l.amount)>=0.005))) and h.sj>= :since order "
            "by "
            "h.pzhm"),
        since, [&out](const TQuery &q, int row) {
            const QString head = QStringLiteral("消费单") + Text(q, row, 0) + QStringLiteral("：");
            const QString card = Text(q, row, 1);
            const bool counts = Text(q, row, 2) == QStringLiteral("次数");
            const double ssje = q.Value(row, 4).toDouble();
            // Without lines, nothing else is compared for this summary.
            if (q.Value(row, 7).isNull()) {
                out << LedgerFinding{card, head + QStringLiteral("没有消费明细"), Money(q, row, 4),
                                     QStringLiteral("无明细")};
                return;
            }
            if (Differs(q.Value(row, 3).toDouble(), ssje, 2))
                out << LedgerFinding{card, head + QStringLiteral("应收金额与消费金额不同"), Money(q, row, 3),
                                     Money(q, row, 4)};
            // A count settlement is checked on its uses only; its payment parts and line amounts
            // are not compared.
            if (counts) {
                if (Differs(q.Value(row, 6).toDouble(), q.Value(row, 9).toDouble(), 3))
                    out << LedgerFinding{card, head + QStringLiteral("消费次数与明细合计不同"),
                                         Shown(q.Value(row, 6).toDouble(), 3),
                                         Shown(q.Value(row, 9).toDouble(), 3)};
                return;
            }
            if (Differs(q.Value(row, 5).toDouble(), ssje, 2))
                out << LedgerFinding{card, head + QStringLiteral("各项付款合计与消费金额不同"),
                                     Money(q, row, 4), Money(q, row, 5)};
            // The clerk may change the amount due of other payments (a warning), not of a payment
            // from the card.
            if (Differs(q.Value(row, 8).toDouble(), ssje, 2)) {
                // A mismatch on a card payment is a difference. For any other payment, the
                // trailing !stored makes it a warning.
                const bool stored = Text(q, row, 2) == QStringLiteral("储值卡");
                out << LedgerFinding{
                    card,
                    head + (stored ? QStringLiteral("消费金额与明细合计不同")
                                   : QStringLiteral("消费金额与明细合计不同（收银员改过应收金额）")),
                    Money(q, row, 4), Money(q, row, 8), !stored};
            }
        });
    // Every non-count summary must have a payment row under its serial in fy_sffsb that agrees on
    // amount, kind, card and each payment part, with null parts read as 0.
    EachRow(db,
            QStringLiteral(
                "select h.pzhm,h.fykh,h.ssje,p.sfje,p.jylsh from fy_xhhzb h left join fy_sffsb p on "
                "p.jylsh=h.pzhm "
                "where h.fkfs<>'次数' and (p.jylsh is null or abs(p.sfje-h.ssje)>=0.005 or p.sffs<>h.fkfs or "
                "p.fykh<>h.fykh or abs(coalesce(p.xsje,0)-coalesce(h.xsje,0))>=0.005 or "
                "abs(coalesce(p.czkxhje,0)-coalesce(h.ckje,0))>=0.005 or abs(coalesce(p.xykxhje,0)-"
                "coalesce(h.xykje,0))>=0.005 or abs(coalesce(p.djjxhje,0)-coalesce(h.djjfkje,0))>=0.005) and "
                "h.sj>= :since order by h.pzhm"),
            since, [&out](const TQuery &q, int row) {
                const bool missing = q.Value(row, 4).isNull();
                out << LedgerFinding{Text(q, row, 1),
                                     QStringLiteral("消费单") + Text(q, row, 0) +
                                         (missing ? QStringLiteral("：没有收费记录")
                                                  : QStringLiteral("：收费记录与消费汇总不同")),
                                     Money(q, row, 2), Money(q, row, 3)};
            });
    // Every money-in row must have a payment row that agrees with it on ckje, kind and card;
    // payment parts are not compared here.
    EachRow(db,
            QStringLiteral(
                "select c.jylsh,c.fykh,c.ckje,p.sfje,p.jylsh from fy_czb c left join fy_sffsb p on "
                "p.jylsh=c.jylsh where (p.jylsh is null or abs(p.sfje-c.ckje)>=0.005 or p.sffs<>c.fkfs or "
                "p.fykh<>c.fykh) and c.jfsj>= :since order by c.jylsh"),
            since, [&out](const TQuery &q, int row) {
                const bool missing = q.Value(row, 4).isNull();
                out << LedgerFinding{Text(q, row, 1),
                                     QStringLiteral("充值单") + Text(q, row, 0) +
                                         (missing ? QStringLiteral("：没有收费记录")
                                                  : QStringLiteral("：收费记录与充值记录不同")),
                                     Money(q, row, 2), Money(q, row, 3)};
            });
    // Reports payment rows since the audit start that no money-in or summary names.
    EachRow(
        db,
        QStringLiteral("select p.jylsh,p.fykh,p.sfje from fy_sffsb p where not exists(select 1 from fy_czb c "
                       "where c.jylsh=p.jylsh) and not exists(select 1 from fy_xhhzb h where h.pzhm=p.jylsh) "
                       "and p.sj>= :since order by p.jylsh"),
        since, [&out](const TQuery &q, int row) {
            out << LedgerFinding{
                Text(q, row, 1),
                QStringLiteral("收费记录") + Text(q, row, 0) + QStringLiteral("：没有对应的充值或消费"),
                Money(q, row, 2), QStringLiteral("无")};
        });
    // Lines whose summary is missing are reported once per serial and card, with their row count.
    EachRow(db,
            QStringLiteral(
                "select m.pzhm,m.fykh,count(*) from fy_xhmxb m where not exists(select 1 from fy_xhhzb "
                "h where h.pzhm=m.pzhm) and m.sj>= :since group by m.pzhm,m.fykh order by m.pzhm"),
            since, [&out](const TQuery &q, int row) {
                out << LedgerFinding{
                    Text(q, row, 1),
                    QStringLiteral("消费明细") + Text(q, row, 0) + QStringLiteral("：没有消费汇总"),
                    Text(q, row, 2) + QStringLiteral("行"), QStringLiteral("无")};
            });
}

// A settlement moves the balance by what it took from the card; a top-up by what it credited.
void CheckBalanceMoves(Tdbhouse &db, const Params &since, QList<LedgerFinding> &out) {
    // A settlement's balance drop yye − xye must equal its card payment ckje, with null read as 0.
    // Rows lacking either balance are not checked. Example: yye 100, xye 70 and ckje 25 give a
    // drop of 30 against 25, which is a difference.
    EachRow(
        db,
        QStringLiteral("select pzhm,fykh,yye-xye,ckje from fy_xhhzb where fykh<>'0000' and yye is not null "
                       "and xye is not null and abs(yye-xye-coalesce(ckje,0))>=0.005 and sj>= :since "
                       "order by pzhm"),
        since, [&out](const TQuery &q, int row) {
            out << LedgerFinding{
                Text(q, row, 1),
                QStringLiteral("消费单") + Text(q, row, 0) + QStringLiteral("：卡余额变动与储值卡付款不同"),
                Money(q, row, 2), Money(q, row, 3)};
        });
    // Only 储值卡充值 top-ups are checked; an issue's balances are not compared here.
    EachRow(db,
            QStringLiteral("select jylsh,fykh,xye-yye,kxhje from fy_czb where ckbz='储值卡充值' and "
                           "abs(xye-yye-kxhje)>=0.005 and jfsj>= :since order by jylsh"),
            since, [&out](const TQuery &q, int row) {
                out << LedgerFinding{
                    Text(q, row, 1),
                    QStringLiteral("充值单") + Text(q, row, 0) + QStringLiteral("：卡余额变动与充值金额不同"),
                    Money(q, row, 2), Money(q, row, 3)};
            });
}

// Opening rows are written only where a marker row (no card, no kind) says why: an upgrade, an
// import, an initialization, or history deleted.
void CheckOpeningMoments(Tdbhouse &db, QList<LedgerFinding> &out) {
    // Any row with an empty card and kind at the same moment counts as the marker, whatever its
    // reason. This check covers all time, not only records since the audit start.
    EachRow(
        db,
        QStringLiteral("select b.fykh,b.lb,b.sj,b.lx,b.bdsl from fy_bdjlb b where b.jylsh='' and b.bdje=0 "
                       "and b.lx<>'' and b.lb in ('导入','初始化','核对期初','清除','期初') and not "
                       "exists(select 1 from fy_bdjlb m where m.fykh='' and m.lx='' and m.sj=b.sj) order "
                       "by b.sj,b.fykh"),
        {}, [&out](const TQuery &q, int row) {
            out << LedgerFinding{Text(q, row, 0),
                                 QStringLiteral("期初行不在导入、初始化或升级时写入：") + Text(q, row, 1) +
                                     QStringLiteral(" ") + Text(q, row, 2),
                                 Text(q, row, 3) + QStringLiteral(" ") + Shown(q.Value(row, 4).toDouble(), 3),
                                 QStringLiteral("无")};
        });
}

// What each stock-tracked product (or `product`) holds, and what its openings and moves give it.
const QString kStockExplained = QStringLiteral(
    "select p.spmc,coalesce(p.spsl,0),coalesce((select sum(b.bdsl) from fy_bdjlb b where b.fykh='' and "
    "b.lx='库存' and b.fwmc=p.spmc),0)+coalesce((select sum(j.jhsl) from fy_jhb j where "
    "j.spmc=p.spmc),0)-coalesce((select sum(m.sl) from fy_xhmxb m where m.spmc=p.spmc and m.xhcs=0),0) "
    "from fy_spmcszb p where p.sfcykc='是'%1 order by p.spmc");

// Products are matched by name. Stock opening rows carry the product in fwmc with an empty card,
// purchases add jhsl, and lines with zero xhcs take off sl. The %1 slot is left empty here, so
// every stock-tracked product is checked.
void CheckStock(Tdbhouse &db, QList<LedgerFinding> &out) {
    EachRow(db, kStockExplained.arg(QString()), {}, [&out](const TQuery &q, int row) {
        const double stored = q.Value(row, 1).toDouble(), explained = q.Value(row, 2).toDouble();
        if (Differs(stored, explained, 3))
            out << LedgerFinding{QString(), QStringLiteral("库存：") + Text(q, row, 0), Shown(stored, 3),
                                 Shown(explained, 3)};
    });
}

// A serial names one settlement or money-in, once.
void CheckSerials(Tdbhouse &db, const Params &since, QList<LedgerFinding> &out) {
    // For each table, a serial used more than once is reported when its latest moment is at or
    // after the audit start, with min(fykh) as the card shown. The placeholders are filled in the
    // order table, column, moment.
    const struct {
        const char *table, *column, *moment;
    } serials[] = {{"fy_xhhzb", "pzhm", "sj"}, {"fy_czb", "jylsh", "jfsj"}, {"fy_sffsb", "jylsh", "sj"}};
    for (const auto &[table, column, moment] : serials)
        EachRow(db,
                QStringLiteral("select %2,min(fykh),count(*) from %1 group by %2 having count(*)>1 and "
                               "max(%3)>= :since order by %2")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(moment)),
                since, [&out, table](const TQuery &q, int row) {
                    out << LedgerFinding{Text(q, row, 1),
                                         QStringLiteral("流水号重复：") + Text(q, row, 0) +
                                             QStringLiteral("（") + QLatin1String(table) +
                                             QStringLiteral("）"),
                                         Text(q, row, 2) + QStringLiteral("次"), QStringLiteral("1次")};
                });
    // A serial shared by a money-in row and a summary is reported when either row is since the
    // audit start.
    EachRow(
        db,
        QStringLiteral("select c.jylsh,c.fykh from fy_czb c join fy_xhhzb h on h.pzhm=c.jylsh where c.jfsj>= "
                       ":since or h.sj>= :since order by c.jylsh"),
        since, [&out](const TQuery &q, int row) {
            out << LedgerFinding{
                Text(q, row, 1),
                QStringLiteral("流水号重复：") + Text(q, row, 0) + QStringLiteral("（充值和消费）"),
                QStringLiteral("2次"), QStringLiteral("1次")};
        });
}

// Each counter keeps its work rows in its own connection's tables: rows in the shared ones were
// left there by an older program that stopped mid-entry.
void CheckWorkRows(Tdbhouse &db, QList<LedgerFinding> &out) {
    // SharedTable gives the name that reaches the shared table past this connection's own. Any
    // rows there are warnings, counted per card.
    const std::pair<const char *, const char *> work[] = {
        {"fy_xhmxlsb", "本次消费明细"}, {"fy_csxhxmb", "本次计次项目"}, {"fy_jfdhlsb", "本次积分兑换"}};
    for (const auto &[table, caption] : work)
        EachRow(db,
                QStringLiteral("select fykh,count(*) from %1 group by fykh order by fykh")
                    .arg(db.SharedTable(QLatin1String(table))),
                {}, [&out, caption](const TQuery &q, int row) {
                    out << LedgerFinding{Text(q, row, 0),
                                         QString::fromUtf8(caption) + QStringLiteral("：以前运行遗留"),
                                         Text(q, row, 1) + QStringLiteral("行"), QStringLiteral("0行"), true};
                });
}
}  // namespace

// A finding not marked as a warning is a difference, and Warnings counts the rest.
int LedgerAudit::Differences() const {
    return int(
        std::count_if(findings.cbegin(), findings.cend(), [](const LedgerFinding &f) { return !f.warning; }));
}

int LedgerAudit::Warnings() const {
    return int(findings.size()) - Differences();
}

// Returns the latest moment of any 期初 row, card row or marker. When there is no such row it
// returns an invalid QDateTime, and the segments then count uses and points from each life's
// start.
QDateTime ChangeRecordStart(Tdbhouse &db) {
    const QVariant start = db.Scalar(QStringLiteral("select max(sj) from fy_bdjlb where lb='期初'"));
    return start.isNull() ? QDateTime() : DateTimeFromText(start.toString());
}

// Only marker rows with an empty card count. With none, the result is invalid and the checks'
// since becomes empty text, which selects every record.
QDateTime AuditStart(Tdbhouse &db) {
    const QVariant start = db.Scalar(QStringLiteral("select max(sj) from fy_bdjlb where lb= :lb and fykh=''"),
                                     {{"lb", kAuditStart}});
    return start.isNull() ? QDateTime() : DateTimeFromText(start.toString());
}

// Totals the card opening rows since `since` per reason and kind, counting each card once and
// summing the amounts. Markers and stock rows drop out by their empty kind or card. An invalid
// `since` binds empty text and takes every row.
QList<LedgerOpeningTotal> LedgerOpenings(Tdbhouse &db, const QDateTime &since) {
    TQuery q(db, QStringLiteral("ledger_openings"));
    q.Open(QStringLiteral(
               "select lb,lx,count(distinct fykh),sum(bdsl) from fy_bdjlb where jylsh='' and bdje=0 and "
               "lx<>'' and fykh<>'' and lb in ('导入','初始化','清除',:start) and sj>= :since group by lb,lx "
               "order by lb,lx"),
           {{"start", kAuditStart}, {"since", since.isValid() ? DateTimeText(since) : QStringLiteral("")}});
    QList<LedgerOpeningTotal> totals;
    for (int r = 0; r < q.RecordCount(); ++r)
        totals.append({q.Value(r, 0).toString(), q.Value(r, 1).toString(), q.Value(r, 2).toInt(),
                       q.Value(r, 3).toDouble()});
    return totals;
}

// Marks the audit start at the current moment. AuditStart takes the latest marker, so later audits
// check only records from then on.
void MarkAuditStart(Tdbhouse &db) {
    MarkOpenings(db, kAuditStart, Now());
}

// Writes nothing when a marker of this reason already stands at this moment, so a caller may mark
// the same second more than once.
void MarkOpenings(Tdbhouse &db, const QString &reason, const QDateTime &moment) {
    // One marker says it for every opening of its reason in that second.
    db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) select "
                           "'','','','','',0,0,'',:lb,:sj,'' where not exists(select 1 from fy_bdjlb where "
                           "fykh='' and lx='' and lb= :lb and sj= :sj)"),
            {{"lb", reason}, {"sj", moment}});
}

// Writes one opening row for each stock-tracked product, or for `product` alone. Its amount is the
// stored stock less what the product's history explains, rounded to 3 decimals, so CheckStock then
// finds no difference. Example: stored 12 and explained 10.5 give an opening of 1.5, and an exact
// match writes nothing. Returns the number of rows written.
int WriteStockOpenings(Tdbhouse &db, const QString &reason, const QString &product) {
    struct Opening {
        QString spmc;
        double amount;
    };
    QList<Opening> openings;
    // The product filter and its parameter are added only when a product is named.
    EachRow(db, kStockExplained.arg(product.isEmpty() ? QString() : QStringLiteral(" and p.spmc= :spmc")),
            product.isEmpty() ? Params{} : Params{{"spmc", product}}, [&openings](const TQuery &q, int row) {
                const double amount = RoundTo(3, q.Value(row, 1).toDouble() - q.Value(row, 2).toDouble());
                if (amount != 0) openings.append({Text(q, row, 0), amount});
            });
    // All rows and the marker share one moment, and that shared moment is what ties the rows to
    // their marker.
    const QDateTime now = Now();
    for (const Opening &o : openings)
        db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                               "values('','','','库存',:fwmc,:bdsl,0,'',:lb,:sj,:czy)"),
                {{"fwmc", o.spmc},
                 {"bdsl", o.amount},
                 {"lb", reason},
                 {"sj", now},
                 {"czy", CurrentOperator.isNull() ? QStringLiteral("") : CurrentOperator}});
    // A product saved by hand is a moment of its own; the others are marked as openings.
    if (!openings.isEmpty() && reason != QStringLiteral("修改商品")) MarkOpenings(db, reason, now);
    return int(openings.size());
}

// Adds a marker for each reason and moment of opening rows that have none, after which
// CheckOpeningMoments no longer reports them. Returns the rows inserted, 0 when every moment is
// already marked.
int MarkOldOpenings(Tdbhouse &db) {
    return db.Exec(QStringLiteral(
        "insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) select distinct "
        "'','','','','',0,0,'',b.lb,b.sj,'' from fy_bdjlb b where b.jylsh='' and b.bdje=0 and b.lx<>'' and "
        "b.lb in ('导入','初始化','核对期初','清除','期初') and not exists(select 1 from fy_bdjlb m where "
        "m.fykh='' and m.lx='' and m.sj=b.sj)"));
}

// The read guard is never committed, so its destructor ends it with a rollback.
LedgerAudit AuditLedger(Tdbhouse &db) {
    // One consistent view of the books; counters may go on writing meanwhile.
    Transaction snapshot(db, QStringLiteral("账目核对"), Transaction::Lock::Read);
    Ledger ledger(db);
    // Closed lives are included so that returns and re-issues are checked against their histories.
    ledger.Compute(true);
    LedgerAudit audit;
    // The member count leaves out closed lives.
    audit.members = int(std::count_if(ledger.Members().cbegin(), ledger.Members().cend(),
                                      [](const Member &m) { return m.life == Life::Member; }));
    for (const Member &m : ledger.Members()) audit.findings << MemberDifferences(m);
    audit.findings << ledger.Orphans();
    // Records written before the audit began came from older programs, which wrote them otherwise.
    const Params since{{"since", MomentText(AuditStart(db))}};
    CheckSummaries(db, since, audit.findings);
    CheckSerials(db, since, audit.findings);
    CheckBalanceMoves(db, since, audit.findings);
    // Uses the same audit start, and must run after Compute, which fills ledger_seg.
    audit.findings << ledger.ChainBreaks(MomentText(AuditStart(db)));
    CheckOpeningMoments(db, audit.findings);
    CheckStock(db, audit.findings);
    audit.findings << ledger.ReversalWarnings();
    CheckWorkRows(db, audit.findings);
    return audit;
}

// The count of members covers current members only, and the differences and warnings follow each
// finding's mark.
QString LedgerSummary(const LedgerAudit &audit) {
    return QStringLiteral("核对会员%1位，差异%2处，警告%3处")
        .arg(audit.members)
        .arg(audit.Differences())
        .arg(audit.Warnings());
}

// Inside one write transaction, writes for each current member the opening rows that make computed
// equal stored. First come the stored less computed counts per service, then each figure that
// still differs after those. The carry opening is the stored carry itself, because the newest row
// becomes the carry. Returns the number of rows written.
int WriteLedgerOpening(Tdbhouse &db, const QString &reason) {
    Transaction t(db, reason);
    Ledger ledger(db);
    ledger.Compute(false);
    const QDateTime now = Now();
    int written = 0;
    const auto write = [&](const Member &m, const QString &kind, const QString &service, double amount) {
        db.Exec(QStringLiteral("insert into fy_bdjlb(jylsh,fykh,fyxm,lx,fwmc,bdsl,bdje,fydj,lb,sj,czy) "
                               "values('',:fykh,:fyxm,:lx,:fwmc,:bdsl,0,:fydj,:lb,:sj,:czy)"),
                {{"fykh", m.card},
                 {"fyxm", m.name},
                 {"lx", kind},
                 {"fwmc", service},
                 {"bdsl", amount},
                 {"fydj", m.level},
                 {"lb", reason},
                 {"sj", now},
                 {"czy", CurrentOperator.isNull() ? QStringLiteral("") : CurrentOperator}});
        ++written;
    };
    for (const Member &m : ledger.Members()) {
        if (m.life != Life::Member) continue;
        double serviceOpening = 0;
        QMap<QString, ServiceCount> services = m.computedCounts;
        for (auto s = m.storedCounts.cbegin(); s != m.storedCounts.cend(); ++s)
            if (!services.contains(s.key())) services.insert(s.key(), {s->name, 0});
        for (auto s = services.cbegin(); s != services.cend(); ++s) {
            // Example: a service stored at 7 and computed at 4 gets a 次数 row of 3. With stored ycs
            // 10 and computed Counts 6, the Counts check then compares 10 against 6 + 3 and writes
            // the remaining 1 as 可用次数.
            const double opening = RoundTo(3, m.storedCounts.value(s.key()).counts - s->counts);
            if (opening == 0) continue;
            write(m, QStringLiteral("次数"), s->name, opening);
            serviceOpening += opening;
        }
        for (int f = 0; f < kFigures; ++f) {
            const FigureDef &d = kFigureDefs[f];
            if (!Differs(m.stored[f], m.computed[f] + (f == Counts ? serviceOpening : 0), d.decimals))
                continue;
            const double amount =
                f == Carry ? m.stored[f] : m.stored[f] - m.computed[f] - (f == Counts ? serviceOpening : 0);
            write(m, QString::fromUtf8(d.kind), QStringLiteral(""), RoundTo(d.decimals, amount));
        }
    }
    // The marker is written only when some row was, and at the same moment, so CheckOpeningMoments
    // accepts these rows.
    if (written > 0) MarkOpenings(db, reason, now);
    t.commit();
    return written;
}
