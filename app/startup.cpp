#include "app/startup.h"

#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "app/Global.h"
#include "app/fonts.h"
#include "app/main.h"
#include "app/singleinstance.h"
#include "data/dbware.h"
#include "data/paths.h"
#include "data/schema.h"

namespace {
int CreateDatabaseCommand()
{
    QDir().mkpath(DataDir());
    const QString path = DatabasePath();
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "database already exists: %s\n", qPrintable(path));
        return 0;
    }
    const QString error = CreateDatabase(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("created %s\n", qPrintable(path));
    return 0;
}
}  // namespace

int RunTessaly(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessaly"));
    QApplication::setApplicationVersion(QStringLiteral("0.1"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tessaly — 汽车美容会员管理"));
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("program folder"), QStringLiteral("DIR"));
    const QCommandLineOption create(QStringLiteral("create-database"),
                                    QStringLiteral("write the empty database into the program folder and end"));
    parser.addOption(home);
    parser.addOption(create);
    parser.process(app);
    if (parser.isSet(home)) {
        QDir().mkpath(parser.value(home));
        SetProgramDir(parser.value(home));
    }
    if (parser.isSet(create)) return CreateDatabaseCommand();

    SetupChineseFonts();
    TGlobal settings(ProgramDir(), ExecutableName());
    Global = &settings;

    SingleInstance instance(ProgramDir());
    if (!instance.Claim()) return 0;

    Tdbhouse data;
    dbhouse = &data;
    int rc = 0;
    {
        TFormmain main;
        QObject::connect(&instance, &SingleInstance::activateRequested, &main, [&main] {
            main.showMaximized();
            main.raise();
            main.activateWindow();
        });
        main.showMaximized();
        rc = app.exec();
    }
    dbhouse = nullptr;
    Global = nullptr;  // the settings are written once more as they go
    return rc;
}
