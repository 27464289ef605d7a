#pragma once

// Loads Qt's own Chinese texts (standard buttons, print and file dialogs); false when the
// translation files are not installed.
bool LoadQtChineseTranslations();
