#include "ui/translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// Texts of Qt's file dialog that its Chinese translation leaves in English. Installed first, so
// that Qt's own translation, asked before it, keeps every text it has.
class MissingChinese : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *source, const char *, int) const override {
        static const QHash<QByteArray, QString> texts = {{"Folder", QStringLiteral("文件夹")},
                                                         {"File", QStringLiteral("文件")},
                                                         {"%1 File", QStringLiteral("%1 文件")},
                                                         {"Drive", QStringLiteral("驱动器")},
                                                         {"Unknown", QStringLiteral("未知")}};
        return texts.value(QByteArray(source));
    }
};
}  // namespace

bool LoadQtChineseTranslations() {
    QCoreApplication::installTranslator(new MissingChinese(QCoreApplication::instance()));
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
