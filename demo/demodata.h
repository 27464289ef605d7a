#pragma once
// A living sample shop: master data and a history of card sales, top-ups, consumptions,
// reversals, count consumptions and redemptions whose balances, points and counts add up.

#include <functional>

#include <QString>

class Tdbhouse;

struct DemoPlan {
    int members = 0;
    int days = 0;               // history ends yesterday
    int topUps = 0;             // stored-value top-ups
    int countTopUps = 0;        // service counts sold to existing cards
    int consumptions = 0;       // paid consumptions (each with a payment row)
    int countConsumptions = 0;  // consumptions drawn on service counts
    int redemptions = 0;
    double reversalRate = 0;  // share of consumptions reversed the same day
};

// "small": a real small shop for trying the program; "large": the benchmark shop.
bool DemoPlanFor(const QString &size, DemoPlan *plan);

struct DemoResult {
    int members = 0;
    int payments = 0;  // rows of fy_sffsb
    int lines = 0;     // rows of fy_xhmxb
    int summaries = 0;
};

// Fills a database that holds only the built-in rows; the same seed gives the same shop.
// Runs in one transaction; throws DbError (nothing written) on failure or when the database
// already has members.
DemoResult GenerateDemoData(Tdbhouse &db, const DemoPlan &plan, quint32 seed,
                            const std::function<void(const QString &)> &progress = {});
