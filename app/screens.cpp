#include "app/screens.h"

#include <QPointer>

#include "app/main.h"
#include "cards/fykgl.h"
#include "cards/fyksz.h"

namespace {
// Opens the one instance of a working window in the main window's frame.
template <class W>
void OpenChild(TFormmain &main, QPointer<W> &ref) {
    auto [window, created] = OpenSingle(ref, [] { return new W; });
    if (created) main.ShowChild(window);
}
}  // namespace

// One line per screen: the entry's internal name and how its window opens. Entries without a
// line do nothing yet.
void RegisterScreens(TFormmain &main) {
    static QPointer<TFormfyksz> fyksz;
    main.SetOpener(QStringLiteral("s_fyksz"), [&main] { OpenChild(main, fyksz); });
    static QPointer<TFormfykgl> fykgl;
    main.SetOpener(QStringLiteral("s_fygl"), [&main] { OpenChild(main, fykgl); });
}
