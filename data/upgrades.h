#pragma once
// Schema upgrades: numbered steps that bring a database written by an older Tessaly to the schema
// this program creates. Step n takes a file from version n - 1 to n in one transaction and stamps
// n into PRAGMA user_version, so a step never runs twice and a failed step leaves the file at the
// last version completed.
//
// To add a step, write `void StepName(Tdbhouse &db)` in upgrades.cpp and append
// `{n, StepName}` to kSteps there; SchemaVersion() follows, and new files are stamped with it.
// CreateDatabase builds the latest schema directly, so a step only has to change older files.

#include <functional>

#include <QString>

class Tdbhouse;

// Told how far the pending steps have come (0–100), so that a long upgrade at start-up shows a
// please-wait box; only called when a step runs.
using UpgradeProgress = std::function<void(int percent)>;
void SetUpgradeProgress(UpgradeProgress progress);

// The schema version this program writes and reads.
int SchemaVersion();

// Runs the steps the open database still lacks. Opening a database does this; a restore must call
// it again once the restored file is open. False (with a reason for the user) when a program newer
// than this one wrote the file, or when a step failed.
bool UpgradeDatabase(Tdbhouse &db, QString *why);

// Why a database from a newer program is refused: its tables may hold what this program would lose.
QString NewerDatabaseText(int version);
