#include "ui/fonts.h"

#include <QApplication>
#include <QFont>

void SetupChineseFonts() {
    // fontconfig knows no alias for these Windows families, and its default fallback may pick
    // Japanese glyph shapes; WenQuanYi also extracts correctly from PDF files.
    const QStringList chinese = {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN"),
                                 QStringLiteral("AR PL UMing TW")};
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("SimSun")})
        QFont::insertSubstitutions(family, chinese);
    QFont font(QStringLiteral("宋体"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}
