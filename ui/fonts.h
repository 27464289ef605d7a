#pragma once

// Maps the families "宋体"/"SimSun" to installed Chinese fonts and makes 宋体 9 pt the default.
void SetupChineseFonts();
